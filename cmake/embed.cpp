// Build-time tool: turns files into a C++ source that defines one function per
// file returning its bytes, so the executable carries its page and icon.
// Usage: embed OUTPUT.cpp NAMESPACE [SYMBOL FILE]...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3 || (argc - 3) % 2 != 0) {
        std::cerr << "usage: embed OUTPUT NAMESPACE [SYMBOL FILE]...\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated at build time. Do not edit.\n#include <string_view>\n\nnamespace " << argv[2]
        << " {\n";
    for (int i = 3; i < argc; i += 2) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        if (!in) {
            std::cerr << "embed: cannot read " << argv[i + 1] << "\n";
            return 1;
        }
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out << "static const unsigned char " << argv[i] << "_data[] = {";
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (k % 24 == 0) out << "\n";
            out << static_cast<unsigned>(bytes[k]) << ",";
        }
        out << "0};\n";
        out << "std::string_view " << argv[i] << "() { return {reinterpret_cast<const char*>(" << argv[i]
            << "_data), " << bytes.size() << "}; }\n\n";
    }
    out << "}  // namespace " << argv[2] << "\n";
    return out ? 0 : 1;
}
