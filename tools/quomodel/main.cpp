// quomodel: converts a Wavefront OBJ model into the engine's model file.
#include <cstdio>
#include <cstring>
#include <string>

#include "obj_convert.h"

namespace {

// Reads the command line, lets ConvertObj fill a ModelData from the OBJ file and passes it to
// WriteModelFile. Both steps report through the same error string, which is printed once. The exit
// code is 2 for wrong usage, 1 when converting or writing fails, and 0 for success or --help.
void Usage(FILE* out) {
    std::fputs(
        "usage: quomodel [--keep-v] input.obj output.mdl\n"
        "Converts a Wavefront OBJ model into the engine's model file: positions, normals\n"
        "(computed from the faces where the OBJ has none), texture coordinates, triangulated\n"
        "faces with shared vertices stored once, and a \"material\" chunk naming the first\n"
        "diffuse texture of its materials. At most 65535 vertices.\n"
        "  --keep-v   keep the OBJ's v coordinates (by default v becomes 1 - v, because the\n"
        "             engine's textures start with the image's top row)\n"
        "  --help     this text\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    ConvertOptions options;
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        if (std::strcmp(arg, "--keep-v") == 0) {
            options.flip_v = false;
        } else if (arg[0] == '-' && arg[1] != 0) {
            // A lone "-" does not come here; it is taken as a file name. Options may stand before,
            // between or after the two names.
            std::fprintf(stderr, "quomodel: unknown option '%s'\n", arg);
            Usage(stderr);
            return 2;
        } else if (input.empty()) {
            input = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            std::fprintf(stderr, "quomodel: too many arguments\n");
            Usage(stderr);
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        Usage(stderr);
        return 2;
    }
    ModelData model;
    std::string error, warnings;
    const bool ok = ConvertObj(input, options, model, error, warnings);
    // Printed before the result is checked, so warnings also appear when the conversion fails. A
    // line feed is added only when the text lacks one.
    if (!warnings.empty()) std::fprintf(stderr, "quomodel: %s: %s%s", input.c_str(), warnings.c_str(),
                                        warnings.back() == '\n' ? "" : "\n");
    // The output is written only after a successful conversion, because || stops at the first
    // failure.
    if (!ok || !WriteModelFile(model, output, error)) {
        std::fprintf(stderr, "quomodel: %s\n", error.c_str());
        return 1;
    }
    // Both arrays are flat with three entries per item, so 24 position values are reported as 8
    // vertices. Without a texture the last three strings are empty and the line ends after the
    // face count.
    std::printf("quomodel: '%s' -> '%s': %zu vertices, %zu faces%s%s%s\n", input.c_str(), output.c_str(),
                model.positions.size() / 3, model.indices.size() / 3,
                model.diffuse_texture.empty() ? "" : ", texture '", model.diffuse_texture.c_str(),
                model.diffuse_texture.empty() ? "" : "'");
    return 0;
}
