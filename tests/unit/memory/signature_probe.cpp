// A process whose start-up search finds neither side's signatures: it must end with exit code 1
// after the error lines and the fatal line, written to the log file named on its command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>

#include "memory/signature_registry.hpp"

using namespace Vornelt::Memory;

int wmain(int argc, wchar_t **argv) {
    if(argc != 2) {
        return 2;
    }
    Vornelt::logger.set_file_impl(Vornelt::get_vornelt_module(), argv[1], false);
    const std::int16_t missing[] = {0x5A, 0x17, 0xC0, 0xDE, 0x00, 0xFF, 0x13, 0x37, 0xAB, 0xCD, 0xEF, 0x01};
    const SignatureDefinition shared[] = {{"shared_missing", missing, 12, 0}};
    const SignatureDefinition client[] = {{"client_missing", missing, 12, 0}};
    find_signatures(shared, client, {});
    return 3; // not reached
}
