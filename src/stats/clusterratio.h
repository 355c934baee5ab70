// A ratio estimated from a sample of clusters: the mean defoliation, or a share, of the trees of a
// survey whose plots are its sampling units. The trees of a plot are not independent of each other,
// so the standard error is that of a ratio estimator in cluster sampling, computed over the plots.
#pragma once

#include <optional>
#include <vector>

namespace stats {

// The sums of one cluster (plot): y the sum of the figure over its trees, n its trees in the
// figure's denominator.
struct ClusterSums
{
    double y = 0;
    double n = 0;
};

struct RatioEstimate
{
    double estimate = 0;      // R = sum y / sum n over the clusters
    int clusters = 0;         // m: the clusters with n > 0
    std::optional<double> se; // none for fewer than two clusters
    std::optional<double> lo; // R -+ t se, t the Student quantile of (1 + level) / 2 on m - 1 df
    std::optional<double> hi;
};

// The ratio of the clusters with n > 0 and its standard error by linearisation:
// SE^2 = sum (y_p - R n_p)^2 / (m (m - 1) nbar^2), nbar = sum n / m. Nothing when no cluster has
// n > 0. level lies strictly between 0 and 1.
std::optional<RatioEstimate> EstimateClusterRatio(const std::vector<ClusterSums> &clusters, double level);

// The exact quantile of Student's t with df > 0 degrees of freedom: the t with P(T <= t) = p,
// 0 < p < 1.
double StudentTQuantile(double df, double p);

} // namespace stats
