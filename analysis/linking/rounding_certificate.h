// The rounding certificate of the certified decision: how far the
// straightforward Gauss sum (gaussSum, as gaussLnkNumb evaluates it) can lie
// from the exact sum of its terms, and the decision that a stage's estimate
// with its error bound settles.
#pragma once

// Bound on |S_ref - S*| given the weight bound W* (section 1 in
// rounding_certificate.cpp), for a pair of nA and nB segments.
double referenceError(double weight, int nA, int nB);

// Given a stage's sum, its error bound and the weight bound: true, with the
// rounded linking number that the straightforward evaluation returns, when
// the bound leaves it only that one value; false when it is undecided.
// With flagOnly, true as soon as the bound settles whether that number is
// zero: linking is then 0, or a non-zero value of the same sign, the one of
// the possible values nearest zero, and not necessarily the number itself.
bool certify(double sum, double error, double weight, int nA, int nB, double& linking, bool flagOnly = false);
