// Weight texts of small networks for tests.
#ifndef TESTS_SUPPORT_LINEAR_NET_H
#define TESTS_SUPPORT_LINEAR_NET_H

#include <string>
#include <vector>

// Weight text of a one-layer purelin network: out_j = bias[j] + sum_i w[i][j] × in_i.
std::string LinearNet(const std::vector<double>& bias, const std::vector<std::vector<double>>& w);

#endif
