#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>

#include "cp1252.h"

namespace platform {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text of another character set through iconv, as UTF-8; a byte iconv cannot read
// becomes '?'. False when iconv does not know the set.
bool Utf8FromCharset(std::string_view text, const char* codeset, std::string& out) {
    const iconv_t cd = ::iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?';  // EILSEQ, EINVAL: a byte that is no character of the set
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(cd);
    return true;
}

class TSystemErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "platform"; }
    std::string message(int err) const override { return SystemErrorText(err); }
    std::error_condition default_error_condition(int err) const noexcept override {
        return std::generic_category().default_error_condition(err);
    }
};

}  // namespace

std::string Cp1252FromCharset(std::string_view text, const char* codeset) {
    if (IsAscii(text)) return std::string(text);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return cp1252::FromUtf8(text);
    std::string utf8;
    if (codeset != nullptr && Utf8FromCharset(text, codeset, utf8)) return cp1252::FromUtf8(utf8);
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, '?');
    return out;
}

std::string SystemErrorText(int err) {
    // The GNU strerror_r: the text is translated by the locale's LC_MESSAGES into the
    // character set of its LC_CTYPE, the one nl_langinfo names.
    char buffer[256];
    const char* text = ::strerror_r(err, buffer, sizeof buffer);
    return Cp1252FromCharset(text, ::nl_langinfo(CODESET));
}

const std::error_category& SystemErrorCategory() {
    static const TSystemErrorCategory category;
    return category;
}

void ThrowSystemError(int err, const std::string& what) { throw std::system_error(err, SystemErrorCategory(), what); }

}  // namespace platform
