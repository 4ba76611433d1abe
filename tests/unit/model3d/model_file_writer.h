// Builds model files chunk by chunk for the tests, little-endian field by field.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Collects a model file as a byte string: a marker, a name ended by 0, a 32-bit size and the data
// for each chunk. The static helpers encode single values, whose results are joined with + to form
// a chunk's data, and the chunk methods return the object so that calls can be chained.
class ModelBytes {
public:
    // A chunk with a marker, name, the given declared size and data.
    ModelBytes& Chunk(const std::string& name, const std::string& data) { return Raw(name, static_cast<int32_t>(data.size()), data); }
    // The size is written as given and not checked against the data, which lets tests declare
    // sizes that are zero, negative or too large.
    ModelBytes& Raw(const std::string& name, int32_t size, const std::string& data, char marker = 'k') {
        bytes_ += marker;
        bytes_ += name;
        bytes_ += '\0';
        bytes_ += S32(size);
        bytes_ += data;
        return *this;
    }
    ModelBytes& Append(const std::string& raw) {
        bytes_ += raw;
        return *this;
    }
    const std::string& str() const { return bytes_; }
    void WriteTo(const std::string& path) const {
        // Binary mode keeps a data byte of 10 from being changed into a line break sequence.
        std::ofstream out(path, std::ios::binary);
        out << bytes_;
    }

    static std::string S32(int32_t v) {
        std::string s(4, '\0');
        // Lowest byte first, shifted as unsigned so that negative values work: -6 becomes FA FF FF
        // FF.
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return s;
    }
    static std::string U16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
    static std::string F32(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        return S32(static_cast<int32_t>(bits));
    }
    static std::string Text(const std::string& t) { return t + '\0'; }
    static std::string Info(const std::string& topology, int32_t v, int32_t f) { return Text(topology) + S32(v) + S32(f); }
    static std::string Floats(const std::vector<float>& values) {
        std::string s;
        for (float v : values) s += F32(v);
        return s;
    }
    static std::string Indices(const std::vector<uint16_t>& values) {
        std::string s;
        for (uint16_t v : values) s += U16(v);
        return s;
    }

private:
    std::string bytes_;
};
