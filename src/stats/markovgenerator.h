// A Markov model in continuous time fitted by maximum likelihood to panel data: states seen at
// irregular times, each pair of consecutive observations of a subject counted with its interval
// (Kalbfleisch and Lawless, 1985). The generator Q holds the intensities of the allowed moves,
// P(t) = exp(Q t) gives the chance of each pair, and the likelihood is the product of P(t)[a, b] over
// all pairs. Intensities are estimated on the log scale, log q_ab, and with a covariate x each allowed
// move has its own effect beta_ab: q_ab(x) = q_ab exp(beta_ab x), x centred by the caller and best
// scaled to a standard deviation of about 1 (an effect is bounded to |beta| <= 20 per unit of x).
//
// The likelihood is computed from counts of (a, b, t, x): one matrix exponential per distinct interval
// and covariate value, not per subject. Its gradient is exact: for W = c_ab / P_ab, the derivative of
// sum c_ab log P_ab in the direction E of Q t is <L(A^T, W), E>, where L is the Frechet derivative of
// the matrix exponential, read from the upper right block of exp([[A^T, W], [0, A^T]]) (Higham,
// Functions of Matrices, 2008, 3.2). The observed information is the central difference of that
// gradient.
#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <string>
#include <vector>

namespace stats {

// count pairs of consecutive observations went from state `from` to state `to` over `interval`
// (years, > 0) with covariate value x (0 without a covariate).
struct MarkovCount
{
    int from = 0;
    int to = 0;
    double interval = 1;
    double x = 0;
    double count = 1;
};

// An allowed move between two different states.
struct MarkovMove
{
    int from = 0;
    int to = 0;
    bool operator==(const MarkovMove &) const = default;
};

struct MarkovProblem
{
    int states = 0;                 // 1 to 16
    std::vector<std::string> names; // of each state, for the messages
    std::vector<MarkovMove> moves;  // the allowed moves, each once
    std::vector<MarkovCount> counts;
    bool covariate = false; // one effect beta per move on x
};

// A move the fit leaves out, and why its intensity cannot be estimated.
struct MarkovDropped
{
    MarkovMove move;
    std::string reason;
};

struct MarkovFit
{
    int states = 0;
    std::vector<MarkovMove> moves; // the estimated moves
    bool covariate = false;
    // log q of each move, then, with a covariate, beta of each move.
    Eigen::VectorXd theta;
    // Of theta: the inverse of the observed information (of log L).
    Eigen::MatrixXd covariance;
    double minus2LogLik = 0;
    double observations = 0;            // the sum of the counts
    std::vector<MarkovDropped> dropped; // allowed moves left out of the model
};

// The generator of the moves at theta (log q, then beta) for covariate value x.
Eigen::MatrixXd MarkovGenerator(int states, const std::vector<MarkovMove> &moves,
                                const Eigen::VectorXd &theta, bool covariate, double x = 0);

// -2 log L of the counts under the problem's moves at theta, and its exact gradient into `gradient`
// when it is not null.
double MarkovMinus2LogLik(const MarkovProblem &problem, const Eigen::VectorXd &theta,
                          Eigen::VectorXd *gradient = nullptr);

// The maximum-likelihood fit. Allowed moves out of a state no pair starts in, and moves whose
// likelihood is highest at an intensity of 0 (never needed by the data), are left out and listed in
// `dropped` with the reason; the rest is refitted. Throws common::Error with the reason when nothing
// can be fitted (no pairs, no move left), when the fit does not converge, and when the observed
// information is not positive definite (an intensity or effect the data do not determine), naming
// the moves concerned.
MarkovFit FitMarkovGenerator(const MarkovProblem &problem);

// Draws of theta from its asymptotic normal, N(theta, covariance), one per column, from a generator
// seeded with `seed`: the same seed gives the same draws.
Eigen::MatrixXd DrawMarkovParameters(const MarkovFit &fit, int draws, std::uint64_t seed);

// The expected time to reach the absorbing state `absorbing` from each state, in the units of the
// intervals: the solution of -Q_T tau = 1 over the other states T. A state from which `absorbing`
// cannot be reached gets infinity.
Eigen::VectorXd MarkovTimeToAbsorption(const Eigen::MatrixXd &q, int absorbing);

// The upper tail of the chi-square distribution with df degrees of freedom at x (df >= 1, x >= 0).
double ChiSquareUpper(int df, double x);

} // namespace stats
