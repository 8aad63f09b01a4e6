// Image records without a display: the client image table, the XPM readers and the cache.
#include "HTMLimage.h"

#include <X11/xpm.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void out_of_memory(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

// The memory is zeroed, so fields not set afterwards are null or 0. Asking for at least one
// element matters because calloc may return null for a size of zero, which would look like a
// failure here.
template <typename T> T *allocate(size_t count, const char *message)
{
    auto *p = static_cast<T *>(std::calloc(std::max<size_t>(count, 1), sizeof(T)));
    if (p == nullptr)
        out_of_memory(message);
    return p;
}

// ---- client images ----

struct ClientImage {
    std::string name;
    std::vector<std::string> files;
    // Runs parallel to files: entry i is the font ascent from which file i is suitable.
    std::vector<int> thresholds;
};

// Keeps its own capacity figure in room, so the growth steps do not depend on the vector
// implementation. Growth moves the entries, and moving a vector keeps its buffer, so threshold
// pointers already handed out survive it.
struct ClientTable {
    std::vector<ClientImage> entries;
    size_t room = 8;
    ClientTable()
    {
        entries.reserve(room);
        entries.push_back({"info-sign", {"Info.xpm"}, {0}});
        entries.push_back({"rarrow", {"visitedpc.xpm"}, {0}});
    }
    void append(ClientImage image)
    {
        // Room doubles when full: the two built-in entries leave space for six more, and the
        // seventh raises it from 8 to 16.
        if (entries.size() == room)
            room *= 2;
        entries.reserve(room);
        entries.push_back(std::move(image));
    }
};

ClientTable &client_table()
{
    static ClientTable table;
    return table;
}

std::string &client_directory()
{
    static std::string directory;
    return directory;
}

// ---- cache ----

constexpr int cache_buckets = 200;

struct CacheEntry {
    std::string path;
    ImageInfo *record;
};

std::vector<std::vector<CacheEntry>> &buckets()
{
    // Entries live as long as the process: the table is never destroyed.
    static auto *table = new std::vector<std::vector<CacheEntry>>(cache_buckets);
    return *table;
}

// Hashes ten sampled bytes, each position depending on the sum so far. The path must not be empty,
// as its length is the divisor; HTMLImageLoad rejects that case first. For the path "a" each
// sample is 97, so the sum is 970 and the bucket is 170.
std::vector<CacheEntry> &bucket(const std::string &path)
{
    const size_t length = path.size();
    size_t a = 0;
    for (size_t i = 0; i < 10; ++i)
        a += static_cast<unsigned char>(path[(i * a + 7) % length]);
    return buckets()[a % cache_buckets];
}

// ---- version-1 reader ----

constexpr size_t line_limit = 80;

// One line of at most 79 characters (without its newline); false at the end or for a line
// of 80 characters or more.
bool read_line(FILE *file, std::string &line)
{
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        line += static_cast<char>(c);
        // An overlong line gives the same result as the end of the file, and HTMLReadXpm1 then
        // gives up on the file.
        if (line.size() >= line_limit)
            return false;
    }
    // A last line without a newline still counts as a line.
    return c != EOF || !line.empty();
}

// Cuts any array bracket first, then keeps the last part: icon_pixels[] gives pixels, and a name
// without an underscore comes back whole.
std::string after_last_underscore(std::string name)
{
    name = name.substr(0, name.find('['));
    size_t u = name.rfind('_');
    return u == std::string::npos ? name : name.substr(u + 1);
}

// The name of a "static char * NAME = {" line, or "" when the line is not one.
std::string char_array_name(const std::string &line)
{
    // One byte more than the 80 characters that sscanf may store, for the terminator.
    char name[line_limit + 1];
    char brace = 0;
    if (std::sscanf(line.c_str(), "static char * %80s = %c", name, &brace) == 2 && brace == '{')
        return name;
    return "";
}

bool is_short_array(const std::string &line)
{
    char name[line_limit + 1];
    char brace = 0;
    return std::sscanf(line.c_str(), "static short %80s = %c", name, &brace) == 2 && brace == '{';
}

// The next double-quoted string of the file.
bool read_string(FILE *file, std::string &s)
{
    // Skips whatever stands before the opening quote, including newlines. A backslash has no
    // special meaning, so the next quote ends the string.
    int c;
    while ((c = std::getc(file)) != EOF && c != '"')
        ;
    if (c == EOF)
        return false;
    s.clear();
    while ((c = std::getc(file)) != EOF && c != '"')
        s += static_cast<char>(c);
    return c == '"';
}

long file_size(FILE *file)
{
    struct stat st;
    // The -1 of a failed fstat makes plausible_size refuse the image.
    return fstat(fileno(file), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void black(XColor *colours)
{
    for (int i = 0; i < HTML_IMAGE_COLOURS; ++i)
        colours[i] = XColor{};
}

bool parse_colour(const HTMLImageColours *colours, const char *spec, XColor &out)
{
    out = XColor{};
    return spec != nullptr && colours->parse != nullptr && colours->parse(colours->closure, spec, &out) != 0;
}

// Width x height pixels of cpp characters fit the file: each takes a character at least.
bool plausible_size(long width, long height, long cpp, long size)
{
    if (width < 1 || height < 1 || cpp < 1 || size < 0)
        return false;
    // Dividing instead of multiplying keeps the test free of overflow; once it passes, width *
    // height is at most size and can be computed. With 1000 bytes, 40 x 20 passes here, but at 2
    // characters per pixel the last test refuses it, as 800 exceeds 500.
    if (width > size || height > size / width)
        return false;
    return width * height <= size / cpp;
}

}  // namespace

extern "C" {

ImageInfo *NoImageData(void)
{
    static ImageInfo placeholder{};
    placeholder.width = placeholder.height = HTML_IMAGE_PLACEHOLDER_SIZE;
    placeholder.shared = &placeholder;
    return &placeholder;
}

int AnchoredHeight(void) { return HTML_IMAGE_PLACEHOLDER_SIZE; }

// Works in three passes over one stream: the defines up to the colour array, the key and colour
// string pairs, then the pixel strings. raw->pixels is set only on success, so a failed call
// leaves the caller nothing to free, although raw->colours may already have changed.
int HTMLReadXpm1(FILE *file, const HTMLImageColours *colours, HTMLRawImage *raw)
{
    long width = 0, height = 0, ncolors = 0, cpp = 1;
    std::string line;
    bool table = false;
    while (!table) {
        if (!read_line(file, line))
            return 0;
        char name[line_limit + 1];
        int value = 0;
        if (std::sscanf(line.c_str(), "#define %80s %d", name, &value) == 2) {
            const std::string key = after_last_underscore(name);
            if (key == "width")
                width = value;
            else if (key == "height")
                height = value;
            else if (key == "ncolors")
                ncolors = value;
            else if (key == "pixel")
                cpp = value;
            continue;
        }
        if (is_short_array(line))
            return 0;
        const std::string array = char_array_name(line);
        // The header ends at the first char array that is not a mono table, and only once width,
        // height and ncolors are known; earlier arrays are passed over.
        table = !array.empty() && after_last_underscore(array) != "mono" && width != 0 && height != 0 &&
                ncolors != 0;
    }
    // The limit of 256 colours lets each index fit an unsigned char, and the size check comes
    // before any memory is sized from the header.
    if (ncolors < 1 || ncolors > HTML_IMAGE_COLOURS || !plausible_size(width, height, cpp, file_size(file)))
        return 0;
    black(raw->colours);
    std::vector<std::string> keys(static_cast<size_t>(ncolors));
    std::string spec;
    for (long i = 0; i < ncolors; ++i) {
        if (!read_string(file, keys[i]) || !read_string(file, spec))
            return 0;
        // Keys are cut to cpp characters because the pixel groups compared with them have at most
        // that length.
        keys[i] = keys[i].substr(0, static_cast<size_t>(cpp));
        parse_colour(colours, spec.c_str(), raw->colours[i]);
    }
    int c;
    // Moves past the end of the colour array, so that the search for the pixels array starts
    // behind it.
    while ((c = std::getc(file)) != EOF && c != ';')
        ;
    if (c == EOF)
        return 0;
    do {
        if (!read_line(file, line))
            return 0;
    } while (after_last_underscore(char_array_name(line)) != "pixels");
    const size_t count = static_cast<size_t>(width * height);
    auto *pixels = static_cast<unsigned char *>(std::malloc(count));
    if (pixels == nullptr) {
        std::fputs("malloc failed: Not enough memory for image data.\n", stderr);
        return 0;
    }
    std::string row;
    size_t at = 0;
    for (size_t n = 0; n < count; ++n) {
        // The strings are read as one run of pixels, so their lengths need not equal the width.
        // Empty strings are skipped, since they would yield no pixel.
        if (at >= row.size()) {
            do {
                if (!read_string(file, row)) {
                    std::free(pixels);
                    return 0;
                }
            } while (row.empty());
            at = 0;
        }
        const std::string group = row.substr(at, static_cast<size_t>(cpp));
        at += static_cast<size_t>(cpp);
        // The first matching key wins when keys repeat, and a group without a match becomes colour
        // 0.
        auto match = std::find(keys.begin(), keys.end(), group);
        pixels[n] = match == keys.end() ? 0 : static_cast<unsigned char>(match - keys.begin());
    }
    raw->width = static_cast<int>(width);
    raw->height = static_cast<int>(height);
    raw->pixels = pixels;
    raw->transparent = -1;
    return 1;
}

// libXpm opens the path itself, so this reader does not depend on any stream position.
int HTMLReadXpm3(const char *path, const HTMLImageColours *colours, HTMLRawImage *raw)
{
    XpmImage image{};
    if (XpmReadFileToXpmImage(const_cast<char *>(path), &image, nullptr) != XpmSuccess)
        return 0;
    const size_t count = static_cast<size_t>(image.width) * image.height;
    int ok = 0;
    if (image.width > 0 && image.height > 0 && image.data != nullptr) {
        black(raw->colours);
        raw->transparent = -1;
        for (unsigned i = 0; i < image.ncolors && i < HTML_IMAGE_COLOURS; ++i) {
            const XpmColor &c = image.colorTable[i];
            const bool none = c.c_color != nullptr && strcasecmp(c.c_color, "None") == 0;
            // The transparent entry stays black here; HTMLImageLoad later puts the background
            // colour in its place. If several entries qualify, the last one is used.
            if ((c.symbolic != nullptr && std::strcmp(c.symbolic, "BgColor") == 0) || none)
                raw->transparent = static_cast<int>(i);
            else
                parse_colour(colours, c.c_color, raw->colours[i]);
        }
        raw->pixels = static_cast<unsigned char *>(std::malloc(count));
        if (raw->pixels == nullptr) {
            std::fputs("malloc failed: Not enough memory for image data.\n", stderr);
        } else {
            // Colours past the first 256 were not stored, so pixels that refer to them fall back
            // to colour 0.
            for (size_t n = 0; n < count; ++n)
                raw->pixels[n] = image.data[n] < HTML_IMAGE_COLOURS ? static_cast<unsigned char>(image.data[n]) : 0;
            raw->width = static_cast<int>(image.width);
            raw->height = static_cast<int>(image.height);
            ok = 1;
        }
    }
    // Reached on success and on failed allocation alike, as the pixels have been copied out by
    // then.
    XpmFreeXpmImage(&image);
    return ok;
}

// Looks in the cache, then tries the version-1 reader if allowed, then libXpm, and turns the raw
// result into a compact record. Failures are not cached, so a later call tries the file again. The
// returned record belongs to the cache and must not be freed.
ImageInfo *HTMLImageLoad(const char *path, const HTMLImageColours *colours, int xpm1, int no_load)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    auto &entries = bucket(path);
    // The path alone is the key: a later call with other colours gets the record built with the
    // earlier ones.
    for (const CacheEntry &e : entries)
        if (e.path == path && e.record->image_data != nullptr)
            return e.record;
    if (no_load)
        return nullptr;
    FILE *file = std::fopen(path, "r");
    if (file == nullptr)
        return nullptr;
    HTMLRawImage raw{};
    bool read = xpm1 && HTMLReadXpm1(file, colours, &raw);
    std::fclose(file);
    if (!read && !HTMLReadXpm3(path, colours, &raw))
        return nullptr;
    // Must come before the colours are copied into the record, which has no transparency of its
    // own.
    if (raw.transparent >= 0)
        raw.colours[raw.transparent] = colours->background;
    // Colours in order of first use.
    int number[HTML_IMAGE_COLOURS];
    // -1 marks a colour that no pixel has used yet.
    std::fill(std::begin(number), std::end(number), -1);
    std::vector<int> used;
    const size_t count = static_cast<size_t>(raw.width) * raw.height;
    for (size_t n = 0; n < count; ++n) {
        // Renumbers the pixels in place and drops unused colours: pixels 5, 5, 2, 5 become 0, 0,
        // 1, 0 with used holding 5, 2.
        int &k = number[raw.pixels[n]];
        if (k < 0) {
            k = static_cast<int>(used.size());
            used.push_back(raw.pixels[n]);
        }
        raw.pixels[n] = static_cast<unsigned char>(k);
    }
    auto *record = allocate<ImageInfo>(1, "malloc failed: Not enough memory for image data.\n");
    record->width = raw.width;
    record->height = raw.height;
    record->num_colors = static_cast<int>(used.size());
    record->reds = allocate<int>(used.size(), "malloc failed: Not enough memory for image data.\n");
    record->greens = allocate<int>(used.size(), "malloc failed: Not enough memory for image data.\n");
    record->blues = allocate<int>(used.size(), "malloc failed: Not enough memory for image data.\n");
    for (size_t i = 0; i < used.size(); ++i) {
        record->reds[i] = raw.colours[used[i]].red;
        record->greens[i] = raw.colours[used[i]].green;
        record->blues[i] = raw.colours[used[i]].blue;
    }
    // The buffer passes from raw to the record, so it must not be freed here.
    record->image_data = raw.pixels;
    record->image = None;
    record->shared = record;
    entries.insert(entries.begin(), {path, record});
    return record;
}

const char *_HTMLclient_imagedir_set(const char *directory)
{
    client_directory() = directory != nullptr ? directory : "";
    // The pointer refers to the stored string and may become invalid when the directory is set
    // again.
    return client_directory().c_str();
}

// Returns the table's own threshold array, not a copy. It holds count values and must not be freed
// by the caller.
int *_HTMLclient_image_add(const char *name, int count, char **files, int *thresholds)
{
    ClientTable &table = client_table();
    if (name == nullptr || count < 1)
        return nullptr;
    ClientImage image{name, {}, {}};
    for (int i = 0; i < count; ++i) {
        image.files.emplace_back(files != nullptr && files[i] != nullptr ? files[i] : "");
        // Missing thresholds and those below 1 become 0, which suits any ascent that is not
        // negative.
        image.thresholds.push_back(thresholds != nullptr && thresholds[i] >= 1 ? thresholds[i] : 0);
    }
    for (ClientImage &e : table.entries)
        if (e.name == name) {
            // Replacing an entry releases its old threshold array, so a pointer returned earlier
            // for the same name is no longer valid.
            e = std::move(image);
            return e.thresholds.data();
        }
    table.append(std::move(image));
    return table.entries.back().thresholds.data();
}

// Searches from the last file back for a threshold not above the ascent, so thresholds should rise
// for the closest one to win. With 0, 14, 20 and an ascent of 16 the second file is taken. The
// caller releases the result with free.
char *HTMLClientImagePath(const char *name, int ascent)
{
    for (const ClientImage &e : client_table().entries) {
        if (e.name != name)
            continue;
        // The first file serves when every threshold is above the ascent.
        size_t pick = 0;
        for (size_t i = e.files.size(); i-- > 0;)
            if (e.thresholds[i] <= ascent) {
                pick = i;
                break;
            }
        const std::string path = client_directory() + "/" + e.files[pick];
        return strdup(path.c_str());
    }
    return nullptr;
}

int HTMLClientImageCount(void) { return static_cast<int>(client_table().entries.size()); }
int HTMLClientImageRoom(void) { return static_cast<int>(client_table().room); }

}  // extern "C"
