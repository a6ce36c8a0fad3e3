// What a process of the build says when it crashes: which exception it was, at what address, in which
// module and at what offset there. The stand-in game writes it into its transcript, test executables
// into their standard error; the process then ends at once with the exception's code.
#pragma once

#include <string>

struct _EXCEPTION_RECORD;

namespace Standin {

/// The exception in words, such as "page fault on write access to 0x00000000 at 0x6E601621 in
/// fixture_crasher.dll+0x1621". The module is the one whose image holds the faulting address.
std::string describe_crash(const _EXCEPTION_RECORD &exception);

/// From now on an exception that no handler takes is handed to `report` (with its description), and
/// the process then ends with the exception's code: no debugger is started and nothing waits.
void end_crashes_with_a_report(void (*report)(const std::string &description));

} // namespace Standin
