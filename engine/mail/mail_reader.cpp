#include "mail_reader.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "header_text.h"
#include "html_text.h"
#include "io_error.h"
#include "part_text.h"
#include "utf_decoders.h"

namespace mail {
namespace {

constexpr std::string_view kRule = "----------------------------------------";
// Encoded attachments bigger than this are not decoded to learn their size.
constexpr gint64 kDecodeLimit = 1 << 20;

template <typename T>
struct GObjectDeleter {
    void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
    void operator()(char* p) const { g_free(p); }
};
using GString = std::unique_ptr<char, GFreeDeleter>;

struct OptionsDeleter {
    void operator()(GMimeParserOptions* p) const { g_mime_parser_options_free(p); }
};

std::string_view View(const GByteArray* a) {
    return {reinterpret_cast<const char*>(a->data), a->len};
}

void AddLine(std::string_view utf8, engine::LetterLines& out) {
    out.add(utf8, {});
}

// GMime reads the file where it is, not from a copy: a byte array that borrows the file's bytes
// through its public fields. The memory stream over it does not own it and only reads it.
class BorrowedBytes {
  public:
    explicit BorrowedBytes(const std::string& file) : array_(g_byte_array_new()) {
        if (file.size() > G_MAXUINT)
            throw engine::IoError("A file over 4 GiB cannot be read as letters");
        array_->data = reinterpret_cast<guint8*>(const_cast<char*>(file.data()));
        array_->len = static_cast<guint>(file.size());
    }
    ~BorrowedBytes() {
        array_->data = nullptr;
        array_->len = 0;
        g_byte_array_free(array_, TRUE);
    }
    BorrowedBytes(const BorrowedBytes&) = delete;
    BorrowedBytes& operator=(const BorrowedBytes&) = delete;

    GPtr<GMimeStream> stream() const {
        GPtr<GMimeStream> s(g_mime_stream_mem_new());
        g_mime_stream_mem_set_byte_array(GMIME_STREAM_MEM(s.get()), array_);
        return s;
    }

  private:
    GByteArray* array_;
};

// In an mbox, a line "From " inside a letter was written as ">From " (and ">From " as
// ">>From "): one ">" goes again, from the lines as the mbox holds them. The decoded text is no
// place for it: Base64 may well hold a line ">From " of its own.
bool HasQuotedFrom(std::string_view text) {
    for (std::size_t at = text.find("From "); at != std::string_view::npos;
         at = text.find("From ", at + 1)) {
        std::size_t start = at;
        while (start > 0 && text[start - 1] == '>') --start;
        if (start < at && (start == 0 || text[start - 1] == '\n')) return true;
    }
    return false;
}

std::string UnquoteFromLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(from, end - from);
        const std::size_t quotes = line.find_first_not_of('>');
        if (quotes > 0 && quotes != std::string_view::npos &&
            line.substr(quotes).starts_with("From "))
            line.remove_prefix(1);
        out += line;
        from = end;
    }
    return out;
}

// A letter must have at least one of the fields letters have.
bool LooksLikeMail(GMimeMessage* message) {
    static constexpr const char* kFields[] = {"From",         "To",         "Subject",
                                              "Date",         "Message-ID", "MIME-Version",
                                              "Content-Type", "Received",   "Return-Path"};
    for (const char* field : kFields)
        if (g_mime_object_get_header(GMIME_OBJECT(message), field)) return true;
    return false;
}

// What every step of one read shares.
struct Letters {
    std::string_view file;  // the whole file: GMime gives where each header field starts in it
    bool mbox = false;
    engine::LetterSettings settings;
    std::string fallbackCharset;  // raw eight-bit header bytes that are no UTF-8
    engine::LetterLines& out;
};

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A field's value as the file holds it, from after the colon to its last folded line: GMime's
// copy of it ends at a NUL. Where the file does not hold GMime's copy at the place GMime gives
// (a letter GMime read from another stream), its copy stands.
std::string_view RawValue(GMimeHeader* header, const Letters& cx) {
    const gint64 offset = g_mime_header_get_offset(header);
    const std::string_view name = g_mime_header_get_name(header);
    const char* copy = g_mime_header_get_raw_value(header);
    std::string_view gmime = copy ? copy : "";
    while (!gmime.empty() && (gmime.back() == '\n' || gmime.back() == '\r')) gmime.remove_suffix(1);
    if (offset >= 0 && static_cast<std::size_t>(offset) < cx.file.size()) {
        std::string_view rest = cx.file.substr(static_cast<std::size_t>(offset));
        const std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos && colon >= name.size() &&
            SameName(rest.substr(0, name.size()), name) &&
            rest.substr(name.size(), colon - name.size()).find_first_not_of(" \t") ==
                std::string_view::npos) {
            std::size_t end = colon + 1;
            for (;; ++end) {
                end = rest.find('\n', end);
                if (end == std::string_view::npos) {
                    end = rest.size();
                    break;
                }
                if (end + 1 >= rest.size() || (rest[end + 1] != ' ' && rest[end + 1] != '\t'))
                    break;
            }
            const std::string_view value = rest.substr(colon + 1, end - colon - 1);
            if (value.starts_with(gmime)) return value;
        }
    }
    return gmime;
}

void AddHeaders(GMimeObject* message, const std::string& indent, const Letters& cx) {
    static constexpr const char* kShown[] = {"From", "To", "Cc", "Date", "Subject"};
    GMimeHeaderList* list = g_mime_object_get_header_list(message);
    for (const char* field : kShown) {
        GMimeHeader* header = g_mime_header_list_get_header(list, field);
        if (!header) continue;
        const Utf8Text text =
            DecodeHeaderValue(RawValue(header, cx), cx.fallbackCharset, cx.settings.withoutCharset);
        Utf8Text line;
        line.bytes = indent + field + ": ";
        line.append(text);
        // Unfolded, a value holds no line end; an encoded one may.
        for (char& c : line.bytes)
            if (c == '\r' || c == '\n') c = ' ';
        cx.out.add(line.bytes, line.lost);
    }
    AddLine("", cx.out);
}

// The leaves of a letter's tree in their order: parts, attached letters, and a multipart whose
// parts GMime could not find (no boundary, or nested too deep), which holds them as its text.
void CollectParts(GMimeObject* object, std::vector<GMimeObject*>& parts) {
    if (!object) return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        if (count == 0) {
            const char* prologue = g_mime_multipart_get_prologue(multipart);
            if (prologue &&
                std::string_view(prologue).find_first_not_of(" \t\r\n") != std::string_view::npos)
                parts.push_back(object);
        }
        for (int i = 0; i < count; ++i)
            CollectParts(g_mime_multipart_get_part(multipart, i), parts);
        return;
    }
    parts.push_back(object);
}

bool IsAttachment(GMimeObject* object) {
    GMimeContentDisposition* d = g_mime_object_get_content_disposition(object);
    return d && g_mime_content_disposition_is_attachment(d);
}

bool IsText(GMimeObject* object, const char* subtype) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return GMIME_IS_PART(object) && type && g_mime_content_type_is_type(type, "text", subtype) &&
           !IsAttachment(object);
}

std::string WrittenOut(GMimeDataWrapper* content) {
    GPtr<GMimeStream> mem(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    return std::string(View(g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()))));
}

std::string DecodedContent(GMimePart* part, const Letters& cx) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    if (cx.mbox) {
        GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
        std::string_view bytes;
        GPtr<GMimeStream> copy;
        // The part's bytes where they are in the file, or else a copy of them.
        if (GMIME_IS_STREAM_MEM(raw) && raw->bound_start >= 0 &&
            View(g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(raw))).data() ==
                cx.file.data()) {
            const auto start =
                std::min<std::size_t>(static_cast<std::size_t>(raw->bound_start), cx.file.size());
            const std::size_t end =
                raw->bound_end < 0 ? cx.file.size()
                                   : std::min<std::size_t>(static_cast<std::size_t>(raw->bound_end),
                                                           cx.file.size());
            bytes = cx.file.substr(start, end > start ? end - start : 0);
        } else {
            copy.reset(g_mime_stream_mem_new());
            g_mime_stream_reset(raw);
            g_mime_stream_write_to_stream(raw, copy.get());
            g_mime_stream_reset(raw);
            bytes = View(g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(copy.get())));
        }
        if (HasQuotedFrom(bytes)) {
            std::string unquoted = UnquoteFromLines(bytes);
            GPtr<GMimeStream> s(
                g_mime_stream_mem_new_with_buffer(unquoted.data(), unquoted.size()));
            GPtr<GMimeDataWrapper> w(g_mime_data_wrapper_new_with_stream(
                s.get(), g_mime_data_wrapper_get_encoding(content)));
            return WrittenOut(w.get());
        }
    }
    return WrittenOut(content);
}

// The size a part's content has once decoded, without keeping it. Base64 is counted from its
// characters; a big part of another encoding shows its encoded size.
gint64 DecodedSize(GMimeObject* object, const Letters& cx) {
    if (!GMIME_IS_PART(object)) {
        GPtr<GMimeStream> counter(g_mime_stream_null_new());
        g_mime_object_write_to_stream(object, nullptr, counter.get());
        return static_cast<gint64>(GMIME_STREAM_NULL(counter.get())->written);
    }
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
    if (!content) return 0;
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    const gint64 rawSize = g_mime_stream_length(raw);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64) {
        gint64 digits = 0;
        char buffer[65536];
        g_mime_stream_reset(raw);
        for (gssize n; (n = g_mime_stream_read(raw, buffer, sizeof buffer)) > 0;) {
            for (gssize k = 0; k < n; ++k) {
                const auto c = static_cast<unsigned char>(buffer[k]);
                if (g_ascii_isalnum(c) || c == '+' || c == '/') ++digits;
            }
        }
        g_mime_stream_reset(raw);
        return digits * 3 / 4;
    }
    // In an mbox, the lines quoted as ">From " count without their quote (Base64 has none).
    if (cx.mbox && rawSize >= 0 && rawSize <= kDecodeLimit)
        return static_cast<gint64>(DecodedContent(GMIME_PART(object), cx).size());
    if (encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
        if (rawSize < 0 || rawSize > kDecodeLimit) return rawSize;
        GPtr<GMimeStream> counter(g_mime_stream_null_new());
        g_mime_data_wrapper_write_to_stream(content, counter.get());
        return static_cast<gint64>(GMIME_STREAM_NULL(counter.get())->written);
    }
    return rawSize;
}

// A file name as its line names it: each control in it (a CR, a line end, a bidi override that
// would turn "txt.exe" round) as the picture the views show, since the name is the letter's
// and the line is ours, and a CR or LF in it would cut the line where a write puts it out.
Utf8Text Pictured(const Utf8Text& name) {
    Utf8Text out;
    auto lost = name.lost.begin();
    const auto* const start = reinterpret_cast<const std::uint8_t*>(name.bytes.data());
    const std::uint8_t* p = start;
    const std::uint8_t* const end = p + name.bytes.size();
    while (p < end) {
        for (; lost != name.lost.end() && lost->offset <= static_cast<std::size_t>(p - start); ++lost)
            out.lost.push_back({out.bytes.size(), lost->character, lost->kind});
        const char32_t cp = engine::NextOfValidUtf8(p);
        const char32_t picture = engine::ControlPicture(cp);
        out.put(picture ? picture : cp);
    }
    return out;
}

// A part's file name: filename= of its disposition, else name= of its type. A quoted name of
// encoded words is decoded here, as GMime cuts it at a quote it decodes.
std::optional<Utf8Text> PartName(GMimeObject* object, const Letters& cx) {
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    static constexpr std::pair<const char*, const char*> kWhere[] = {
        {"Content-Disposition", "filename"}, {"Content-Type", "name"}};
    for (const auto& [field, parameter] : kWhere) {
        GMimeHeader* header = g_mime_header_list_get_header(list, field);
        const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
        Utf8Text name;
        if (raw &&
            EncodedParameter(raw, parameter, cx.fallbackCharset, cx.settings.withoutCharset, name))
            return Pictured(name);
    }
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (!name) name = g_mime_object_get_content_type_parameter(object, "name");
    if (!name) return std::nullopt;
    return Pictured(CheckedUtf8(name));
}

void AddAttachment(GMimeObject* object, const Letters& cx) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    GString mimeType(type ? g_mime_content_type_get_mime_type(type)
                          : g_strdup("application/octet-stream"));
    GString lowerType(g_ascii_strdown(mimeType.get(), -1));
    Utf8Text text;
    text.bytes = "[вложение: ";
    text.append(PartName(object, cx).value_or(Utf8Text{"без имени", {}}));
    text.bytes += ", ";
    text.bytes += lowerType.get();
    text.bytes += ", " + std::to_string(DecodedSize(object, cx)) + " байт]";
    cx.out.add(text.bytes, text.lost);
}

// A text part's bytes, read in the charset it names, or in the code the detector is sure of
// where the label is wrong.
void AddDecoded(std::string_view content, std::string_view charset, bool html, const Letters& cx) {
    std::optional<engine::Code> truly;
    if (!cx.settings.trustCharset && !charset.empty()) truly = CodeBehindLabel(content, charset);
    Utf8Text text;
    if (truly) {
        cx.out.relabelled(charset, *truly);
        text = DecodePart(content, CharsetOf(*truly), cx.settings.withoutCharset);
    } else {
        text = DecodePart(content, charset, cx.settings.withoutCharset);
    }
    if (html) text = HtmlToText(text);
    // Empty lines at a part's end say nothing; an mbox leaves one after its last letter.
    while (!text.bytes.empty() && (text.bytes.back() == '\n' || text.bytes.back() == '\r'))
        text.bytes.pop_back();
    AddLines(text, cx.out);
}

void AddText(GMimeObject* object, bool html, const Letters& cx) {
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    AddDecoded(DecodedContent(GMIME_PART(object), cx), charset ? charset : "", html, cx);
}

// A multipart whose parts GMime did not find: what it holds, as text, after a line that says so.
void AddUnsplit(GMimeObject* object, const Letters& cx) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    GString mimeType(type ? g_mime_content_type_get_mime_type(type) : g_strdup("multipart/mixed"));
    GString lowerType(g_ascii_strdown(mimeType.get(), -1));
    AddLine(std::string("[части ") + lowerType.get() + " не разобрать; текст как есть]", cx.out);
    std::string_view prologue = g_mime_multipart_get_prologue(GMIME_MULTIPART(object));
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    AddDecoded(
        cx.mbox && HasQuotedFrom(prologue) ? UnquoteFromLines(prologue) : std::string(prologue),
        charset ? charset : "", false, cx);
}

void AddLetter(GMimeMessage* message, int depth, const Letters& cx) {
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    AddHeaders(GMIME_OBJECT(message), indent, cx);
    std::vector<GMimeObject*> parts;
    CollectParts(g_mime_message_get_mime_part(message), parts);
    const bool hasPlain =
        std::any_of(parts.begin(), parts.end(), [](GMimeObject* p) { return IsText(p, "plain"); });
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) AddLine(kRule, cx.out);
        GMimeObject* part = parts[i];
        GMimeMessage* attached = GMIME_IS_MESSAGE_PART(part)
                                     ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(part))
                                     : nullptr;
        if (attached) {
            // A forwarded letter is read as a letter: its header block indented, then its parts.
            const std::string inner(static_cast<std::size_t>(depth + 1) * 4, ' ');
            if (std::optional<Utf8Text> name = PartName(part, cx)) {
                Utf8Text line{inner + "[вложенное письмо: ", {}};
                line.append(*name);
                line.bytes += "]";
                cx.out.add(line.bytes, line.lost);
            }
            AddLetter(attached, depth + 1, cx);
        } else if (GMIME_IS_MULTIPART(part)) {
            AddUnsplit(part, cx);
        } else if (IsText(part, "plain")) {
            AddText(part, false, cx);
        } else if (!hasPlain && IsText(part, "html")) {
            AddText(part, true, cx);
        } else {
            AddAttachment(part, cx);
        }
    }
}

class GmimeLetterReader : public engine::LetterReader {
  public:
    GmimeLetterReader() { g_mime_init(); }

    bool read(std::string file, const engine::LetterSettings& settings,
              engine::LetterLines& out) const override {
        const bool mbox = file.starts_with("From ");
        const BorrowedBytes bytes(file);
        GPtr<GMimeStream> stream = bytes.stream();
        GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        g_mime_parser_set_format(parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);

        // Header text in raw eight-bit bytes: UTF-8 if it is that, else the code of the menu.
        std::unique_ptr<GMimeParserOptions, OptionsDeleter> options(g_mime_parser_options_new());
        const Letters cx{file, mbox, settings, CharsetOf(settings.withoutCharset), out};
        const char* fallback[] = {"utf-8", cx.fallbackCharset.c_str(), nullptr};
        if (!cx.fallbackCharset.empty())
            g_mime_parser_options_set_fallback_charsets(options.get(), fallback);

        bool any = false;
        do {
            GPtr<GMimeMessage> message(
                g_mime_parser_construct_message(parser.get(), options.get()));
            if (!message) break;
            // In an mbox, something between letters that is none is passed over.
            if (!LooksLikeMail(message.get())) continue;
            if (any) AddLine(kRule, out);
            AddLetter(message.get(), 0, cx);
            out.progress(g_mime_parser_tell(parser.get()));
            any = true;
        } while (mbox && !g_mime_parser_eos(parser.get()));
        return any;
    }
};

}  // namespace

const engine::LetterReader& MailReader() {
    static const GmimeLetterReader reader;
    return reader;
}

}  // namespace mail
