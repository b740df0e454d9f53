// zorfit: the ZOR engine without a screen.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("zorfit: the ZOR fitting engine without a screen.");
        return 0;
    }
    std::fputs("usage: zorfit --help\n", stderr);
    return 2;
}
