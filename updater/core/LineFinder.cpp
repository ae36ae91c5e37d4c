#include "LineFinder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

constexpr int kMissesBeforeIndex = 8;

// The lemma and key of a line with exactly three tabs and no line break (from the
// first tab to the third, exclusive); false for any other text.
bool MiddleFields(std::string_view s, std::string_view& middle) {
    std::size_t tabs[3];
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' || c == '\n') return false;
        if (c == '\t') {
            if (count == 3) return false;
            tabs[count++] = i;
        }
    }
    if (count != 3) return false;
    middle = s.substr(tabs[0] + 1, tabs[2] - tabs[0] - 1);
    return true;
}

constexpr unsigned kEightBits = 27;  // 16 MB of bits: few collisions for a whole update text

uint32_t Three(const char* p) {
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 | static_cast<unsigned char>(p[2]);
}

uint64_t EightHash(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return (v * 0x9E3779B97F4A7C15ULL) >> (64 - kEightBits);
}

void SetBit(std::vector<uint64_t>& bits, uint64_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
bool Bit(const std::vector<uint64_t>& bits, uint64_t i) { return (bits[i >> 6] >> (i & 63) & 1) != 0; }

int CountTabs(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\t')); }

}  // namespace

TLineFinder::TLineFinder(const ITabStrings& file, const std::vector<std::string>& lines) : file_(file), lines_(lines) {}

void TLineFinder::BuildIndex() {
    filed_.reserve(lines_.size());
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        std::string_view middle;
        if (MiddleFields(lines_[i], middle))
            filed_.push_back({hash(middle), index});
        else if (CountTabs(lines_[i]) >= 3)
            wide_.push_back(index);  // more tabs, or a stray line break among three
    }
    std::sort(filed_.begin(), filed_.end());
    indexed_ = true;
}

void TLineFinder::BuildPieces() {
    threes_.assign((std::size_t{1} << 24) / 64, 0);
    eights_.assign((std::size_t{1} << kEightBits) / 64, 0);
    for (const std::string& line : lines_) {
        const char* p = line.data();
        const std::size_t n = line.size();
        for (std::size_t i = 0; i + 3 <= n; ++i) SetBit(threes_, Three(p + i));
        for (std::size_t i = 0; i + 8 <= n; ++i) SetBit(eights_, EightHash(p + i));
    }
}

// False only when the text is surely in no line: it holds a piece that no line holds.
// Texts of fewer than three bytes, and texts with a line break (which may run over two
// lines), are always worth the search.
bool TLineFinder::MayHold(const std::string& text) const {
    if (threes_.empty() || text.size() < 3 || text.find_first_of("\r\n") != std::string::npos) return true;
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n < 8) {
        for (std::size_t i = 0; i + 3 <= n; ++i)
            if (!Bit(threes_, Three(p + i))) return false;
        return true;
    }
    for (std::size_t i = 0; i + 8 <= n; ++i)
        if (!Bit(eights_, EightHash(p + i))) return false;
    return true;
}

int32_t TLineFinder::Find(const std::string& text, int32_t startLine) {
    std::string_view middle;
    if (!MiddleFields(text, middle)) {
        if (!MayHold(text)) return -1;
        const int32_t r = file_.FindText(text, startLine);
        if (r < 0 && threes_.empty() && ++pieceMisses_ >= kMissesBeforeIndex) BuildPieces();
        return r;
    }
    if (!indexed_) {
        const int32_t r = file_.FindText(text, startLine);
        if (r < 0 && !indexed_ && ++misses_ >= kMissesBeforeIndex) BuildIndex();
        return r;
    }
    int32_t r = -1;
    for (auto it = std::lower_bound(wide_.begin(), wide_.end(), startLine); it != wide_.end() && r < 0; ++it)
        if (Holds(*it, text)) r = *it;
    // The filed lines come in line order: the first that holds the text is the one,
    // unless a wide line before it does.
    const uint64_t h = std::hash<std::string_view>()(middle);
    for (auto it = std::lower_bound(filed_.begin(), filed_.end(), TFiled{h, startLine});
         it != filed_.end() && it->Hash == h && (r < 0 || it->Line < r); ++it)
        if (Holds(it->Line, text)) return it->Line;
    return r;
}
