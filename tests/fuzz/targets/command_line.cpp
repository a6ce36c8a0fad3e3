// The console line splitter and its inverse. Any line splits (a '#' outside quotes ends it, no argument
// holds a blank outside the quotes that made it), a split line joined and split again gives the same
// arguments, and any list of arguments joined and split gives the list back.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "core/command_line.hpp"
#include "fuzz_check.hpp"

using Vornelt::split_arguments;
using Vornelt::unsplit_arguments;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string line(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> arguments = split_arguments(line);
    FUZZ_CHECK(split_arguments(unsplit_arguments(arguments)) == arguments, "a split line joins and splits back");
    if(line.find_first_of("\"\\#") == std::string::npos) {
        // Without quotes, escapes and comments the arguments are the runs of other bytes between blanks.
        std::vector<std::string> runs;
        std::string run;
        for(char c : line + ' ') {
            if(c == ' ' || c == '\r' || c == '\n') {
                if(!run.empty()) {
                    runs.push_back(run);
                }
                run.clear();
            }
            else {
                run += c;
            }
        }
        FUZZ_CHECK(arguments == runs, "plain words are split at blanks");
    }

    FuzzedDataProvider provider(data, size);
    std::vector<std::string> list(provider.ConsumeIntegralInRange<std::size_t>(0, 12));
    for(std::string &argument : list) {
        argument = provider.ConsumeRandomLengthString(64);
    }
    const std::string joined = unsplit_arguments(list);
    FUZZ_CHECK(split_arguments(joined) == list, "a list joins and splits back (joined: '%s')", joined.c_str());
    return 0;
}
