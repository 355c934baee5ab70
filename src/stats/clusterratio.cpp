// The ratio estimator of cluster sampling.
#include "stats/clusterratio.h"

#include <boost/math/distributions/students_t.hpp>

#include <cmath>

namespace stats {

std::optional<RatioEstimate> EstimateClusterRatio(const std::vector<ClusterSums> &clusters, double level)
{
    long double sumY = 0, sumN = 0;
    int m = 0;
    for (const ClusterSums &c : clusters) {
        if (!(c.n > 0)) continue;
        sumY += c.y;
        sumN += c.n;
        ++m;
    }
    if (m == 0) return std::nullopt;
    RatioEstimate r;
    const long double ratio = sumY / sumN;
    r.estimate = static_cast<double>(ratio);
    r.clusters = m;
    if (m < 2) return r;
    long double squares = 0;
    for (const ClusterSums &c : clusters) {
        if (!(c.n > 0)) continue;
        const long double residual = c.y - ratio * c.n;
        squares += residual * residual;
    }
    // With nbar = sumN / m, m (m - 1) nbar^2 = (m - 1) sumN^2 / m.
    const long double variance = squares * m / ((m - 1) * sumN * sumN);
    r.se = static_cast<double>(std::sqrt(variance));
    const double t = StudentTQuantile(m - 1, (1 + level) / 2);
    r.lo = r.estimate - t * *r.se;
    r.hi = r.estimate + t * *r.se;
    return r;
}

double StudentTQuantile(double df, double p)
{
    return boost::math::quantile(boost::math::students_t(df), p);
}

} // namespace stats
