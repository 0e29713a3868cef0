// Entry point of ferrisk-cli, the command-line front end.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ferrisk-cli 0.1.0\n");
            return 0;
        }
    }
    std::printf("Usage: ferrisk-cli [--help] [--version]\n");
    return 0;
}
