// quopak: the resource pak tool for game makers (build, list, extract, verify).
#include "quopak_commands.h"

int main(int argc, char** argv) {
    return QuopakMain(argc, argv);
}
