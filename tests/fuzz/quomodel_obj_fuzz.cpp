// Fuzzes quomodel's conversion: the input up to the first zero byte is the OBJ text, the
// rest the text of every material file it names. A model the conversion accepts must
// pass the writer's checks and hold only finite values and indices inside its arrays.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "obj_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string obj = input.substr(0, zero);
    const std::string mtl = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    const MaterialSource materials = [&](const std::string&, std::string& text, std::string& why) {
        if (zero == std::string::npos) {
            why = "none";
            return false;
        }
        text = mtl;
        return true;
    };
    ModelData model;
    std::string error, warnings;
    if (!ConvertObjText(obj, "fuzz.obj", materials, ConvertOptions{}, model, error, warnings)) return 0;
    if (!CheckModelData(model).empty()) std::abort();
    for (const std::vector<float>* values : {&model.positions, &model.normals, &model.texcoords})
        for (float f : *values)
            if (!std::isfinite(f)) std::abort();
    const std::string bytes = EncodeModelFile(model);
    if (bytes.empty()) std::abort();
    return 0;
}
