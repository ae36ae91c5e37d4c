/*
 * Turns lines of styled text into an RTF document and writes byte strings to disk through a
 * replacing file. RtfFromLines makes two passes over the same lines. The first builds the colour
 * table. The second emits each run's text, prefixed only by the control words whose style bit or
 * colour differs from the previous run. The style and colour it tracks carry across line breaks.
 * WriteFileReplacing creates, writes and commits a TReplacingFile in that order, and turns a
 * system error at any of the three steps into a French message naming the file and the step.
 */
#include "RtfWriter.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "cp1252.h"
#include "platform/ReplacingFile.h"
#include "platform/SystemError.h"

namespace {

// Backslash and braces get a backslash, tab and newline become control words, and other control
// bytes or bytes at 0x80 and above become a hex escape. For example, byte 0xE9 gives \'e9, which
// the reader takes in the code page the header declares.
void AppendEscaped(std::string& out, const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == '{' || ch == '}') {
            out += '\\';
            out += ch;
        } else if (ch == '\t') {
            out += "\\tab ";
        } else if (ch == '\n') {
            out += "\\line ";
        } else if (b >= 0x80 || b < 0x20) {
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        } else {
            out += ch;
        }
    }
}

std::string ColorEntry(uint32_t bgr) {
    char buf[48];
    // The low byte is red, then green, then blue: 0x00FF0000 gives \red0\green0\blue255;. The
    // longest entry is 25 characters, which fits the buffer.
    std::snprintf(buf, sizeof buf, "\\red%u\\green%u\\blue%u;", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return buf;
}

}  // namespace

// The colour table starts with an empty entry, so the colour at vector index i is \cf(i+1). Black
// at index 0 is therefore the \cf1 selected in the header, and blue is \cf2.
std::string RtfFromLines(const StyledText& lines) {
    // Colour table: black, blue and red always, then every other colour in order of use.
    std::vector<uint32_t> colors{rcBlack, rcBlue, rcRed};
    for (const auto& line : lines)
        for (const auto& run : line)
            if (std::find(colors.begin(), colors.end(), run.color) == colors.end()) colors.push_back(run.color);

    std::string out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n{\\colortbl ;";
    for (const uint32_t c : colors) out += ColorEntry(c);
    out += "}\r\n\\pard\\plain\\f0\\fs24\\cf1 ";

    unsigned style = fsNone;
    uint32_t color = rcBlack;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Lines are separated by \par, with none after the last line.
        if (k != 0) out += "\\par\r\n";
        for (const auto& run : lines[k]) {
            // An empty run emits nothing and leaves the tracked style and colour unchanged.
            if (run.text.empty()) continue;
            std::string ctl;
            // Only the differing bits produce control words. Going from fsBold to fsBold|fsItalic
            // leaves only fsItalic in changed, so just \i is written.
            const unsigned changed = style ^ run.style;
            if (changed & fsBold) ctl += (run.style & fsBold) ? "\\b" : "\\b0";
            if (changed & fsItalic) ctl += (run.style & fsItalic) ? "\\i" : "\\i0";
            if (changed & fsUnderline) ctl += (run.style & fsUnderline) ? "\\ul" : "\\ulnone";
            if (run.color != color) {
                // The first pass added every run's colour, so this search always finds it.
                const auto idx = std::find(colors.begin(), colors.end(), run.color) - colors.begin();
                ctl += "\\cf" + std::to_string(idx + 1);
            }
            // The trailing space ends the last control word and is not shown as text.
            if (!ctl.empty()) out += ctl + ' ';
            style = run.style;
            color = run.color;
            AppendEscaped(out, run.text);
        }
    }
    out += "\r\n}\r\n";
    return out;
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
    // The bytes go into a new file beside the target that takes the target's name only
    // once whole and on disk; on any failure the target is left as it was. A link at
    // the chosen name is the user's own: the file it points to is replaced.
    const std::string name = cp1252::FromUtf8(path);
    const auto fail = [&](const char* what, const std::system_error& e) {
        throw std::runtime_error(A("Impossible d'enregistrer le fichier ") + name + " :\r\n" + A(what) + " (" +
                                 platform::SystemErrorText(e.code().value()) + ")");
    };
    // Held in an optional so the constructor can sit in its own try block while the object
    // outlives it for Write and Commit.
    std::optional<TReplacingFile> file;
    try {
        file.emplace(path, true);
    } catch (const std::system_error& e) {
        fail("le fichier ne peut pas être créé", e);
    }
    try {
        file->Write(bytes);
    } catch (const std::system_error& e) {
        fail("l'écriture a échoué", e);
    }
    try {
        file->Commit();
    } catch (const std::system_error& e) {
        fail("le fichier n'a pas pu être remplacé", e);
    }
}
