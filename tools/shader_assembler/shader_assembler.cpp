// shader_assembler SOURCE OUTPUT: assembles a shader written in Direct3D 9 shader assembly (such as
// ps_3_0) into its bytecode with the assembler of d3dx9_43.dll, loaded at run time, and writes the
// bytecode to OUTPUT. The assembler's messages go to standard error; the exit code is 1 on failure.
#include <windows.h>

#include <d3dx9shader.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using AssembleShader = HRESULT(WINAPI *)(LPCSTR, UINT, const D3DXMACRO *, LPD3DXINCLUDE, DWORD, LPD3DXBUFFER *,
                                         LPD3DXBUFFER *);

int fail(const char *what) {
    std::fprintf(stderr, "shader_assembler: %s\n", what);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    if(argc != 3) {
        return fail("usage: shader_assembler SOURCE OUTPUT");
    }
    std::ifstream source_file(argv[1], std::ios::binary);
    if(!source_file) {
        return fail("cannot read the source");
    }
    std::string source(std::istreambuf_iterator<char>(source_file), {});

    HMODULE d3dx = LoadLibraryW(L"d3dx9_43.dll");
    auto assemble =
        d3dx == nullptr
            ? nullptr
            : reinterpret_cast<AssembleShader>(reinterpret_cast<void *>(GetProcAddress(d3dx, "D3DXAssembleShader")));
    if(assemble == nullptr) {
        return fail("d3dx9_43.dll or its D3DXAssembleShader is not available");
    }
    ID3DXBuffer *bytecode = nullptr;
    ID3DXBuffer *messages = nullptr;
    HRESULT result =
        assemble(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, 0, &bytecode, &messages);
    if(messages != nullptr) {
        std::fwrite(messages->GetBufferPointer(), 1, messages->GetBufferSize(), stderr);
        messages->Release();
    }
    if(FAILED(result) || bytecode == nullptr) {
        return fail("the source does not assemble");
    }
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output.write(static_cast<const char *>(bytecode->GetBufferPointer()),
                 static_cast<std::streamsize>(bytecode->GetBufferSize()));
    bytecode->Release();
    return output ? 0 : fail("cannot write the output");
}
