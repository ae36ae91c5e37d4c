// The errors of system calls: the one wording of an errno value for the user, the error
// category the platform layer throws with, and the retry of a call that a signal cut short.
//
// Every message of the programs is Windows-1252, while the system words its errors in
// the user's language and in the locale's own character set (UTF-8 nearly always):
// whatever puts a system error into a message goes through SystemErrorText.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The system's text for the errno value err in the current locale ("Système de fichiers
// accessible en lecture seulement" under a French one), as Windows-1252 bytes. Never fails.
std::string SystemErrorText(int err);

// Text in the character set `codeset` (as nl_langinfo(CODESET) names it) as Windows-1252
// bytes; characters the code page lacks, and bytes that are not text of that set, become '?'.
std::string Cp1252FromCharset(std::string_view text, const char* codeset);

// The category of the std::system_error that the platform layer throws: its message is
// SystemErrorText, and its values compare with std::errc as the generic category's do.
const std::error_category& SystemErrorCategory();

// Throws std::system_error(err, SystemErrorCategory(), what).
[[noreturn]] void ThrowSystemError(int err, const std::string& what);

// Calls `call` until it ends otherwise than with -1 and errno EINTR (a signal that came
// before the call could do anything); gives its last result, errno as it left it.
template <class Call>
auto RetryInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

}  // namespace platform
