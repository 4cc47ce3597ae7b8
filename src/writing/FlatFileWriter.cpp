/*
 * Writes text to one file in a chosen output encoding. OpenFile moves any existing file to a
 * ".bak" backup, creates the file exclusively and writes the byte-order mark. WriteText encodes
 * each UTF-8 text, WriteBytes writes until every byte is out, and CloseFile syncs and closes. FFd
 * is -1 whenever no file is open, and WriteBytes, CloseFile and the destructor rely on that.
 */
#include "writing/FlatFileWriter.h"

#include "platform/Folders.h"
#include "platform/TextConv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {

namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

/// Appends one UTF-16 code unit in the byte order asked for.
void AppendUnit(std::string& out, char16_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    // Example: U+00E9 gives high 0x00 and low 0xE9, written as 00 E9 big-endian or E9 00
    // little-endian.
    if (bigEndian) {
        out += high;
        out += low;
    } else {
        out += low;
        out += high;
    }
}

/// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else {
            // When need is 0, the sequence runs past the end or IsValidUtf8 rejects it, only the
            // lead byte is consumed and one U+FFFD is emitted, so decoding resumes at the next
            // byte.
            std::size_t need = b0 >= 0xF0 && b0 <= 0xF4  ? 4
                               : b0 >= 0xE0              ? 3
                               : b0 >= 0xC2 && b0 < 0xE0 ? 2
                                                         : 0;
            if (need > 0 && i + need <= text.size() && IsValidUtf8(text.substr(i, need))) {
                len = need;
                // The lead byte keeps its payload bits and each continuation byte adds 6 more: E2
                // 82 AC gives 0x2, then 0x82, then 0x20AC.
                cp = need == 2 ? b0 & 0x1F : need == 3 ? b0 & 0x0F : b0 & 0x07;
                for (std::size_t k = 1; k < need; ++k) {
                    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                }
            }
        }
        // Code points beyond U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUnit(out, static_cast<char16_t>(0xD800 + (cp >> 10)), bigEndian);
            AppendUnit(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), bigEndian);
        } else {
            AppendUnit(out, static_cast<char16_t>(cp), bigEndian);
        }
        i += len;
    }
    return out;
}

std::string ParentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A file in the root gets "/", and a bare name gets empty, which OpenFile treats as needing no
    // folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string OutputBom(std::string_view name) {
    if (name == kEncodingUtf8Bom) {
        return "\xEF\xBB\xBF";
    }
    if (name == "Unicode") {
        return "\xFF\xFE";
    }
    if (name == "Unicode Big Endian") {
        return "\xFE\xFF";
    }
    return {};
}

std::string EncodeOutputText(std::string_view text, std::string_view name) {
    // Any name containing "UTF-8", with or without BOM, passes the text through unchanged.
    if (name.find("UTF-8") != std::string_view::npos) {
        return std::string(text);
    }
    if (SameTextAscii(name, "ANSI")) {
        return Utf8ToCp1252(text);
    }
    return Utf8ToUtf16(text, name == "Unicode Big Endian");
}

TFlatFileWriter::~TFlatFileWriter() {
    if (FFd >= 0) {
        ::close(FFd);
    }
}

void TFlatFileWriter::OpenFile() {
    CloseFile();
    const std::string& name = FExpandedFileName;
    if (name.empty()) {
        throw EFileWriteError("No file name given.");
    }
    const std::string folder = ParentFolder(name);
    if (!folder.empty() && !ForceDirectories(folder)) {
        throw EFileWriteError("Cannot create folder \"" + folder + "\".");
    }
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0) {
        // rename replaces an older backup in one step, so the previous content is never without
        // a copy, and a file that cannot be moved aside is never overwritten.
        const std::string backup = name + ".bak";
        if (std::rename(name.c_str(), backup.c_str()) != 0) {
            throw EFileWriteError("Cannot rename \"" + name + "\" to \"" + backup +
                                  "\": " + ErrnoText(errno));
        }
    }
    // O_EXCL makes creation fail if a file reappears at the name after the rename, so no file is
    // truncated here. The process umask reduces 0644.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw EFileWriteError("Cannot create \"" + name + "\": " + ErrnoText(errno));
    }
    FFd = fd;
    WriteBytes(OutputBom(FEncodingName));
}

void TFlatFileWriter::WriteText(std::string_view text) {
    WriteBytes(EncodeOutputText(text, FEncodingName));
}

void TFlatFileWriter::WriteBytes(std::string_view bytes) {
    if (FFd < 0) {
        throw EFileWriteError("The file \"" + FExpandedFileName + "\" is not open.");
    }
    // A write call may accept fewer bytes than asked, so the loop sends the rest and retries a
    // call that a signal interrupted.
    while (!bytes.empty()) {
        const ssize_t written = ::write(FFd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EFileWriteError("Cannot write \"" + FExpandedFileName + "\": " + ErrnoText(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TFlatFileWriter::CloseFile() {
    if (FFd < 0) {
        return;
    }
    const int fd = FFd;
    // FFd is cleared before anything can fail, so neither a later call nor the destructor closes
    // this descriptor again.
    FFd = -1;
    // EINVAL, a descriptor that cannot be synced, counts as success. The sync's errno is saved
    // because close may overwrite it.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int syncError = errno;
    if (::close(fd) != 0 || !synced) {
        throw EFileWriteError("Cannot close \"" + FExpandedFileName +
                              "\": " + ErrnoText(synced ? errno : syncError));
    }
}

} // namespace kestrin
