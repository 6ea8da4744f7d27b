/*
 * Times callables on the steady clock and sets one against another by their fastest rounds, since
 * other load on the machine can only lengthen a round.
 */
#include "BenchRatio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

double BestRound(const std::function<void()> &call, int callsPerRound, int rounds)
{
	using Clock = std::chrono::steady_clock;
	double best = 1e300;
	for (int round = 0; round < rounds; ++round) {
		const auto start = Clock::now();
		for (int i = 0; i < callsPerRound; ++i)
			call();
		const double ns =
		    std::chrono::duration<double, std::nano>(Clock::now() - start).count();
		// The loop and the std::function call count too; 2000 ns over 100 calls make 20 ns, and
		// callsPerRound must be above zero.
		best = std::min(best, ns / callsPerRound);
	}
	return best;
}

double Ratio(const char *what, const std::function<void()> &subject,
	     const std::function<void()> &baseline, int callsPerRound)
{
	double subjectNs = 1e300;
	double baselineNs = 1e300;
	// Five passes of three rounds leave each side the best of 15.
	for (int pass = 0; pass < 5; ++pass) {
		subjectNs = std::min(subjectNs, BestRound(subject, callsPerRound, 3));
		baselineNs = std::min(baselineNs, BestRound(baseline, callsPerRound, 3));
	}
	std::printf("%s: %.1f ns against %.1f ns\n", what, subjectNs, baselineNs);
	return subjectNs / baselineNs;
}
