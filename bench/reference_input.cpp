// The reference of the input memory benchmark: reads a file into memory once, as any reader
// does that keeps its input to quote its lines, then looks at every byte of it.
//   reference_input FILE    prints the number of lines
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 0;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    std::string bytes(std::size_t(size > 0 ? size : 0), '\0');
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    long lines = 0;
    for (std::size_t i = 0; i < read; ++i)
        lines += bytes[i] == '\n';
    std::printf("%ld\n", lines);
    return 0;
}
