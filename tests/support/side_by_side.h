// Work done by several processes at once, as runs of the programs side by
// side would do it: each process is forked, does its work and hands back its
// lines (what it got), which come back in process order.
//
//   std::vector<std::string> names = testsupport::LinesFromProcesses(8, [] {
//     return std::vector<std::string>{TakeOne(), TakeOne()};
//   });
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Every process's lines, process after process; a process that did not end
// with status 0 (its work threw or it was killed) adds the line "(failed)".
std::vector<std::string> LinesFromProcesses(int processes, const std::function<std::vector<std::string>()>& work);

// What one call gives in a process of its own (another run, for the state
// this process holds): its result as a line, or "(failed)" as above.
//   EXPECT_EQ(testsupport::ResultInAnotherProcess([&] { return Tidy(folder); }), std::to_string(EBUSY));
std::string ResultInAnotherProcess(const std::function<int()>& call);

}  // namespace testsupport
