/*
 * Keeps a list of file icons in step with a directory and lays them out on a canvas. Loading
 * freezes the display, drops the old icons, offers a record for each directory entry that stats,
 * and then lays out and thaws. A record passes the membership test, gets its label and icon, and
 * from then on belongs to that icon, which deletes it. The s-file matrix takes directories from
 * the directory itself and files from its SCCS subdirectory, and marks those that have a p-file as
 * checked out. The elements pointer may stand anywhere in the list, so code that needs the head
 * asks for getFirst().
 */
#include "FileMatrix.h"

#include <dirent.h>
#include <functional>
#include <unistd.h>

#include "mgui_paths.h"
#include "mgui_util.h"

namespace {
void split(const std::string &name, std::string &dir, std::string &base)
{
    char d[WSK_PATH_MAX] = "", b[WSK_PATH_MAX] = "";
    // Both buffers start as empty strings, so a part that is not filled in comes out empty.
    get_name_parts(name.c_str(), d, b);
    dir = d;
    base = b;
}

std::string expanded(const std::string &name)
{
    char out[WSK_PATH_MAX];
    return expand_filename(name.c_str(), out);
}

std::string clear_name(const std::string &sfile)
{
    char out[WSK_PATH_MAX];
    return make_clear_name(sfile.c_str(), out);
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int stat_cut(std::string &path, struct stat &st)
{
    // One trailing slash is cut from the caller's string itself, so "/a/" is "/a" from then on.
    // The length test keeps "/" whole.
    if (path.size() >= 2 && path.back() == '/')
        path.pop_back();
    return ::stat(path.c_str(), &st);
}

// The entry names of DIR in directory order; empty when it cannot be read.
std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    // A directory that cannot be opened looks the same as an empty one; callers that care stat it
    // first.
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string join(const std::string &dir, const std::string &name)
{
    return dir + "/" + name;
}

// Hands RECORD to ADD, which gives the icon that took it (its owner), else null.
template <class Record, class Add> GwRectobj *adopt(std::unique_ptr<Record> record, Add add)
{
    GwRectobj *icon = add(record.get());
    // Ownership moves only when an icon took the record. ADD must not keep the pointer when it
    // returns null, because the record is deleted on return.
    if (icon)
        record.release();
    return icon;
}

// A new record (stated first when STAT_FIRST) handed to the matrix's addFile of its kind.
template <class Record, class M> GwRectobj *add_new(M *matrix, std::unique_ptr<Record> record, bool stat_first)
{
    if (stat_first)
        record->doStat();
    return adopt(std::move(record), [matrix](Record *r) { return matrix->addFile(r); });
}

// Offers a record that stats to ADD; deletes it when not taken.
template <class Record, class Add> void offer(std::unique_ptr<Record> record, Add add)
{
    // Entries that cannot be stated, such as dangling links or files removed since the directory
    // was read, are dropped silently.
    if (record->doStat() == 0)
        adopt(std::move(record), add);
}
}

FMFile::FMFile(const std::string &name) : fullName(name)
{
    split(name, dirName, baseName);
}

FMFile::FMFile(const std::string &name, const struct stat &s) : FMFile(name)
{
    st = s;
}

int FMFile::doStat()
{
    return stat_cut(fullName, st);
}

const char *FMFile::makeRelativeName(const char *prefix, std::string &out) const
{
    // OUT is cleared even when null is returned. With the prefix "/a/b", "/a/b/c/d" gives "c/d",
    // and "/a/b" itself gives an empty string, not null. The result points into OUT and lasts only
    // as long as OUT is unchanged.
    out.clear();
    const std::string p(prefix);
    if (fullName.size() < p.size() || fullName.compare(0, p.size(), p) != 0)
        return nullptr;
    std::size_t at = p.size();
    if (at < fullName.size() && fullName[at] == '/')
        ++at;
    out = fullName.substr(at);
    return out.c_str();
}

const FMFile *FMFile::compare(const FMFile *other) const
{
    // Returns whichever record sorts first by full name; for equal names that is OTHER.
    return fullName < other->fullName ? this : other;
}

// The inherited names describe the clear file and the sfile members describe the file under SCCS.
// Lookup, sorting and labels therefore work on clear names.
FMSFile::FMSFile(const std::string &sfile_path) : FMFile(clear_name(sfile_path)), sfilePath(sfile_path)
{
    split(sfile_path, sfileDir, sfileBase);
}

FMSFile::FMSFile(const std::string &sfile_path, const struct stat &s) : FMSFile(sfile_path)
{
    st = s;
}

int FMSFile::doStat()
{
    // The s-file is stated and not the clear file, so a file is listed even if it has no working
    // copy.
    return stat_cut(sfilePath, st);
}

void deleteFMFile(void *file)
{
    // The pointer must have been stored as an FMFile pointer, as createNode does, because a cast
    // from void cannot adjust it.
    delete static_cast<FMFile *>(file);
}

std::string FMExpandFilename(const std::string &name)
{
    std::string dir, base;
    split(name, dir, base);
    // A last "." or ".." is kept as written by expanding only the part before it: "~/src/.."
    // becomes the expanded "~/src" followed by "/..". A bare ".." has no slash and is expanded
    // whole.
    if ((base == "." || base == "..") && name.find('/') != std::string::npos)
        return expanded(dir.empty() ? "/" : dir) + "/" + base;
    return expanded(name);
}

FileMatrix::FileMatrix() = default;

FileMatrix::FileMatrix(Widget drawing_area, Widget h, Widget v) : Matrix(drawing_area, h, v)
{
    FileMatrix::readImages(drawing_area);
}

FileMatrix::~FileMatrix()
{
    // The icons go first because they still refer to the pixmaps freed below.
    destroyObjects();
    freeImage(fileImage);
    freeImage(fileHilite);
    freeImage(dirImage);
    freeImage(dirHilite);
}

Pixmap FileMatrix::readImage(const char *name, Widget widget, bool hilite)
{
    // The display is remembered here because freeImage has no widget to ask for it.
    display = XtDisplay(widget);
    return hilite ? wsk_XPM2Pixmap(name, widget, BlackPixelOfScreen(XtScreen(widget))) : wsk_XPM2Pixmap(name, widget);
}

void FileMatrix::freeImage(Pixmap &p)
{
    if (display && p != XmUNSPECIFIED_PIXMAP && p != 0)
        XFreePixmap(display, p);
    // Resetting the value makes a second call harmless and lets readImages load the picture again.
    p = XmUNSPECIFIED_PIXMAP;
}

void FileMatrix::readImages(Widget widget)
{
    // Only missing pictures are read, so calling this again, as the s-file matrix's constructor
    // does, does not load them twice.
    if (fileImage == XmUNSPECIFIED_PIXMAP)
        fileImage = readImage("file_regular.xpm", widget, false);
    if (fileHilite == XmUNSPECIFIED_PIXMAP)
        fileHilite = readImage("file_regular.xpm", widget, true);
    if (dirImage == XmUNSPECIFIED_PIXMAP)
        dirImage = readImage("file_directory.xpm", widget, false);
    if (dirHilite == XmUNSPECIFIED_PIXMAP)
        dirHilite = readImage("file_directory.xpm", widget, true);
}

bool FileMatrix::startLoad(const std::string &dir)
{
    // On success the display stays frozen and the caller must end with finishLoad. On failure it
    // is thawed here, with the old icons already gone and root naming the directory that failed.
    freezeDisplay();
    clearDisplay();
    destroyObjects();
    root = std::make_unique<FMFile>(dir);
    if (root->doStat() != 0) {
        thawDisplay();
        return false;
    }
    return true;
}

void FileMatrix::layoutFromFirst()
{
    // Insertions leave elements at whatever node they returned, so it is moved back to the head;
    // otherwise the layout could start in the middle of the list.
    if (elements)
        elements = elements->getFirst();
    layout(elements);
}

void FileMatrix::finishLoad()
{
    layoutFromFirst();
    thawDisplay();
    clearSelection();
}

int FileMatrix::loadDirectory(const char *dir)
{
    // The name is copied before anything is destroyed, because DIR may belong to an icon of the
    // present listing.
    std::string d = expanded(dir);
    // A refusal comes before startLoad, so the present icons stay.
    if (!dirBelongsInMatrix(d.c_str()))
        return 0;
    if (!startLoad(d))
        return 0;
    for (const std::string &name : entries(d))
        offer(std::make_unique<FMFile>(join(d, name)), [this](FMFile *f) { return addFile(f); });
    finishLoad();
    return 1;
}

GwRectobj *FileMatrix::loadFile(const char *name)
{
    freezeDisplay();
    auto f = std::make_unique<FMFile>(FMExpandFilename(name));
    GwRectobj *icon = nullptr;
    // The record is stated before it is moved, and the layout is redone only if an icon was really
    // added.
    if (f->doStat() == 0 && (icon = adopt(std::move(f), [this](FMFile *r) { return addFile(r); })))
        layoutFromFirst();
    thawDisplay();
    return icon;
}

GwRectobj *FileMatrix::addFile(const char *name, const struct stat &st)
{
    return add_new(this, std::make_unique<FMFile>(name, st), false);
}

GwRectobj *FileMatrix::addFile(const char *name)
{
    return add_new(this, std::make_unique<FMFile>(name), true);
}

GwRectobj *FileMatrix::addFile(FMFile *f)
{
    // On null the caller still owns the record; otherwise the new icon does.
    return fileBelongsInMatrix(f) == 1 ? placeIcon(f) : nullptr;
}

GwRectobj *FileMatrix::placeIcon(FMFile *f)
{
    // The label has to be set first, because createNode copies it into the icon's constructor
    // arguments.
    setFileLabel(f);
    GwRectobj *icon = createNode(f);
    linkIcon(icon, f);
    return icon;
}

void FileMatrix::linkIcon(GwRectobj *icon, const FMFile *f)
{
    if (sorted && elements) {
        for (GwListNode *n = elements->getFirst(); n; n = n->next) {
            auto *other = static_cast<GwRectobj *>(n->data);
            // The icon goes before the first one whose name is not smaller, so adding "/a/c" to
            // "/a/b" and "/a/d" puts it between them. Nodes without data also stop the search.
            // This relies on the list being in order already.
            if (!other || !(fileOf(other)->fullName < f->fullName)) {
                addNodeBefore(n, icon);
                return;
            }
        }
        addNodeAfter(elements->getLast(), icon);
        return;
    }
    addNode(icon);
}

void FileMatrix::removeFile(const char *name)
{
    if (GwListNode *n = findFile(name)) {
        auto *icon = static_cast<GwRectobj *>(n->data);
        // The icon is unlinked before it is deleted, so the list never holds a dead pointer.
        removeNode(icon);
        delete icon;
    }
}

int FileMatrix::dirBelongsInMatrix(const char *) { return 1; }

int FileMatrix::fileBelongsInMatrix(const FMFile *f)
{
    const bool dir = f->isDirectory();
    // Turning showFiles off removes everything but directories; the s-file matrix uses this to
    // collect directories alone.
    if (!dir && !showFiles)
        return 0;
    const std::string &b = f->baseName;
    // "." and ".." have switches of their own and are settled before the hidden-file test, which
    // would otherwise catch them by their leading dot. They do not depend on showDirectories
    // either.
    if (b == ".")
        return showDot ? 1 : 0;
    if (b == "..")
        return showDotDot ? 1 : 0;
    if (!b.empty() && b[0] == '.' && !showHidden)
        return 0;
    if (dir && !showDirectories)
        return 0;
    return 1;
}

GwRectobj *FileMatrix::createNode(FMFile *f)
{
    const bool dir = f->isDirectory();
    auto *icon = new GwDrawIcon(canvas, dir ? dirImage : fileImage, dir ? dirHilite : fileHilite,
                                f->hasLabel ? f->label.c_str() : "", GwIconLabelRight);
    icon->setLayout(GwIconLabelRight);
    icon->setSelectable(1);
    icon->dblClickProc = filenodeDblClickProc;
    // The record is registered with its delete function, which makes the icon its owner. The
    // matrix is registered without one, since the icon only points back to it.
    icon->addKeyData(FM_FILE_KEY, f, deleteFMFile);
    icon->addKeyData(FM_MATRIX_KEY, this);
    return icon;
}

void FileMatrix::doubleClick(GwRectobj *icon)
{
    FMFile *f = fileOf(icon);
    if (f && f->isDirectory()) {
        // loadDirectory destroys this icon and its record, so the name is copied first and neither
        // may be used after the call.
        std::string dir = f->fullName;
        loadDirectory(dir.c_str());
    }
}

void FileMatrix::changeImage(GwRectobj *icon, Pixmap pixmap)
{
    static_cast<GwDrawIcon *>(icon)->setImage(pixmap);
}

void FileMatrix::changeImageInvert(GwRectobj *icon, Pixmap pixmap)
{
    static_cast<GwDrawIcon *>(icon)->setHiliteImage(pixmap);
}

void FileMatrix::setFileLabel(FMFile *f)
{
    // Mode 0 shows the base name and mode 1 the path below root: with root "/a/b", "/a/b/c" is
    // shown as "c". The full name is used when there is no root or the file is not below it. In
    // other modes the record's label is left as it is.
    if (labelMode == 0) {
        f->label = f->baseName;
        f->hasLabel = true;
    } else if (labelMode == 1) {
        std::string relative;
        f->label = root && f->makeRelativeName(root->fullName.c_str(), relative) ? relative : f->fullName;
        f->hasLabel = true;
    }
}

GwListNode *FileMatrix::findFile(const char *name) const
{
    for (GwListNode *n = firstElement(); n; n = n->next)
        if (n->data && fileOf(static_cast<GwRectobj *>(n->data))->fullName == name)
            return n;
    return nullptr;
}

GwListNode *FileMatrix::findNode(GwRectobj *icon) const
{
    for (GwListNode *n = firstElement(); n; n = n->next)
        if (n->data == icon)
            return n;
    return nullptr;
}

void FileMatrix::addNode(GwRectobj *icon)
{
    if (icon)
        elements = listInsertObjAfter(elements, icon);
}

void FileMatrix::addNodeBefore(GwListNode *node, GwRectobj *icon)
{
    if (icon)
        elements = listInsertObjBefore(node, icon);
}

void FileMatrix::addNodeAfter(GwListNode *node, GwRectobj *icon)
{
    if (icon)
        elements = listInsertObjAfter(node, icon);
}

void FileMatrix::removeNode(GwRectobj *icon)
{
    if (GwListNode *n = findNode(icon))
        elements = n->remove();
}

int filenodeDblClickProc(GwRectobj *icon, XEvent *)
{
    if (auto *m = static_cast<FileMatrix *>(icon->getKeyData(FM_MATRIX_KEY)))
        m->doubleClick(icon);
    return 1;
}

unsigned long fileNodeMapEventProc(GwRectobj *, XEvent *event)
{
    return event->xany.serial;
}

void deleteFileMatrix(void *matrix)
{
    delete static_cast<FileMatrix *>(matrix);
}

SFileMatrix::SFileMatrix() = default;

SFileMatrix::SFileMatrix(Widget drawing_area, Widget h, Widget v) : FileMatrix(drawing_area, h, v)
{
    SFileMatrix::readImages(drawing_area);
}

SFileMatrix::~SFileMatrix()
{
    // The icons must go before the checked-out pictures they may be showing. The base destructor
    // would be too late, as it runs after these are freed.
    destroyObjects();
    freeImage(lentoutImage);
    freeImage(lentoutHilite);
}

void SFileMatrix::readImages(Widget widget)
{
    FileMatrix::readImages(widget);
    if (lentoutImage == XmUNSPECIFIED_PIXMAP)
        lentoutImage = readImage("file_lentout.xpm", widget, false);
    if (lentoutHilite == XmUNSPECIFIED_PIXMAP)
        lentoutHilite = readImage("file_lentout.xpm", widget, true);
}

void SFileMatrix::markCheckedOut(const std::string &clear)
{
    // A name without an icon is ignored, for example when its s-file was filtered out.
    if (GwListNode *n = findFile(clear.c_str()))
        showCheckOut(static_cast<GwRectobj *>(n->data));
}

int SFileMatrix::loadDirectory(const char *dir)
{
    std::string d = expanded(dir);
    if (!dirBelongsInMatrix(d.c_str()))
        return 0;
    if (!startLoad(d))
        return 0;
    const std::string s = d + "/SCCS";
    sccsDir = std::make_unique<FMFile>(s);
    const bool has_sccs = sccsDir->doStat() == 0;

    const int saved_show_files = showFiles;
    // With showFiles off the first pass keeps only directories, because files are to come from
    // their s-files. The old setting is put back before the second pass, which would otherwise
    // reject all of them.
    showFiles = 0;
    for (const std::string &name : entries(d))
        if (name != "SCCS")
            offer(std::make_unique<FMFile>(join(d, name)), [this](FMFile *f) { return addFile(f); });
    showFiles = saved_show_files;

    if (has_sccs) {
        const std::vector<std::string> names = entries(s);
        for (const std::string &name : names)
            if (name.compare(0, 2, "s.") == 0)
                offer(std::make_unique<FMSFile>(join(s, name)), [this](FMSFile *f) { return addFile(f); });
        // The p-files, which SCCS keeps while a file is out for editing, need a pass of their own.
        // Directory order is arbitrary and the icon must exist before it can be marked. In "/ws",
        // "p.foo.c" marks "/ws/foo.c".
        for (const std::string &name : names)
            if (name.compare(0, 2, "p.") == 0)
                markCheckedOut(join(root->fullName, name.substr(2)));
    }
    finishLoad();
    return 1;
}

GwRectobj *SFileMatrix::loadFile(const char *name)
{
    freezeDisplay();
    char path[WSK_PATH_MAX];
    std::snprintf(path, sizeof path, "%s", name);
    strip_trailing_dot_dot(path);
    const std::string e = FMExpandFilename(path);
    GwRectobj *icon = nullptr;
    struct stat st;
    if (::stat(e.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A directory has no s-file, so it goes in as a plain record.
        icon = adopt(std::make_unique<FMFile>(e, st), [this](FMFile *f) { return FileMatrix::addFile(f); });
        layoutFromFirst();
        thawDisplay();
        return icon;
    }
    std::string dir, base;
    split(e, dir, base);
    // Without an SCCS directory there can be no s-file, so nothing is added. The display still has
    // to be thawed on this way out.
    if (!exists(dir + "/SCCS")) {
        thawDisplay();
        return nullptr;
    }
    auto s = std::make_unique<FMSFile>(dir + "/SCCS/s." + base);
    // The clear name is copied now because the record is moved away before the name is needed for
    // marking.
    const std::string clear = s->fullName;
    if (s->doStat() == 0 && (icon = adopt(std::move(s), [this](FMSFile *r) { return addFile(r); }))) {
        layoutFromFirst();
        if (exists(dir + "/SCCS/p." + base))
            markCheckedOut(clear);
    }
    thawDisplay();
    return icon;
}

GwRectobj *SFileMatrix::addFile(const char *sfile_path, const struct stat &st)
{
    return add_new(this, std::make_unique<FMSFile>(sfile_path, st), false);
}

GwRectobj *SFileMatrix::addFile(const char *sfile_path)
{
    return add_new(this, std::make_unique<FMSFile>(sfile_path), true);
}

GwRectobj *SFileMatrix::addFile(FMSFile *s)
{
    return fileBelongsInMatrix(s) == 1 ? placeIcon(s) : nullptr;
}

int SFileMatrix::fileBelongsInMatrix(const FMSFile *s)
{
    // The cast picks the overload for plain records; without it the function would call itself
    // without end. That overload is virtual, so a derived chooser's filter also applies to
    // s-files.
    if (fileBelongsInMatrix(static_cast<const FMFile *>(s)) != 1)
        return 0;
    if (s->isDirectory())
        return 1;
    return (s->checkedIn ? showCheckedIn : showCheckedOut) ? 1 : 0;
}

void SFileMatrix::doubleClick(GwRectobj *icon)
{
    FMFile *f = fileOf(icon);
    if (!f)
        return;
    if (f->isDirectory()) {
        FileMatrix::doubleClick(icon);
        return;
    }
    auto *s = dynamic_cast<FMSFile *>(f);
    // This only switches the state shown by the icon; no SCCS command is run.
    if (s && s->checkedIn)
        showCheckOut(icon);
    else if (s)
        showCheckIn(icon);
}

void SFileMatrix::showCheckOut(GwRectobj *icon)
{
    // The record and both pictures change together, so the next double click sees the state that
    // is displayed. A plain record has no such state and only its pictures change.
    if (auto *s = dynamic_cast<FMSFile *>(fileOf(icon)))
        s->checkedIn = 0;
    changeImage(icon, lentoutImage);
    changeImageInvert(icon, lentoutHilite);
}

void SFileMatrix::showCheckIn(GwRectobj *icon)
{
    if (auto *s = dynamic_cast<FMSFile *>(fileOf(icon)))
        s->checkedIn = 1;
    // A checked-in file uses the ordinary file pictures, so it looks the same as it did when the
    // icon was created.
    changeImage(icon, fileImage);
    changeImageInvert(icon, fileHilite);
}
