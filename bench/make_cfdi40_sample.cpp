// Writes the benchmarks' CFDI 4.0 of N concepts to a file, for timing whole processes:
//   make_cfdi40_sample N FILE
#include "common/cfdi40sample.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Uso: make_cfdi40_sample N ARCHIVO.xml\n", stderr);
        return 64;
    }
    const QByteArray xml = velkaro::bench::Invoice40(std::atoi(argv[1]));
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f ||
        std::fwrite(xml.constData(), 1, static_cast<std::size_t>(xml.size()), f) !=
            static_cast<std::size_t>(xml.size()) ||
        std::fclose(f) != 0)
        return 4;
    return 0;
}
