// Icon matrices of one directory: FileMatrix shows its entries (files and directories, sorted,
// filtered by show flags); SFileMatrix shows it as a code-management user sees it: the
// subdirectories and, for each s-file of its SCCS directory, the clear file drawn checked in,
// or checked out when a p-file exists.
#pragma once
#include <memory>
#include <string>
#include <sys/stat.h>

#include "GwDrawIcon.h"
#include "Matrix.h"

// Keyed data of every icon: its file record and its matrix.
constexpr int FM_FILE_KEY = 3010;
constexpr int FM_MATRIX_KEY = 3013;

class FMFile {
public:
    FMFile() = default;
    explicit FMFile(const std::string &name);
    FMFile(const std::string &name, const struct stat &st);
    virtual ~FMFile() = default;

    // Cuts one trailing "/" (from names of two characters or more), then stats the file.
    virtual int doStat();
    // The name after PREFIX and one "/"; null (OUT emptied) when it does not begin with PREFIX.
    virtual const char *makeRelativeName(const char *prefix, std::string &out) const;
    // The record with the smaller full name (OTHER when equal).
    const FMFile *compare(const FMFile *other) const;
    bool isDirectory() const { return S_ISDIR(st.st_mode); }

    std::string fullName, dirName, baseName, label;
    bool hasLabel = false;
    struct stat st {};
};

class FMSFile : public FMFile {
public:
    explicit FMSFile(const std::string &sfile_path);
    FMSFile(const std::string &sfile_path, const struct stat &st);
    int doStat() override;

    int checkedIn = 1;
    std::string sfileDir, sfilePath, sfileBase;
};

void deleteFMFile(void *file);
// Expands NAME; a final "." or ".." is kept after the expanded directory.
std::string FMExpandFilename(const std::string &name);

class FileMatrix : public Matrix {
public:
    FileMatrix();
    FileMatrix(Widget drawing_area, Widget hscroll, Widget vscroll);
    ~FileMatrix() override;

    virtual int loadDirectory(const char *dir);
    virtual GwRectobj *loadFile(const char *name);
    virtual GwRectobj *addFile(const char *name, const struct stat &st);
    virtual GwRectobj *addFile(const char *name);
    // Takes F when it belongs in the matrix (the icon then owns it).
    virtual GwRectobj *addFile(FMFile *f);
    virtual void removeFile(const char *name);
    virtual int dirBelongsInMatrix(const char *dir);
    virtual int fileBelongsInMatrix(const FMFile *f);
    virtual GwRectobj *createNode(FMFile *f);
    virtual void doubleClick(GwRectobj *icon);
    virtual void changeImage(GwRectobj *icon, Pixmap pixmap);
    virtual void changeImageInvert(GwRectobj *icon, Pixmap pixmap);
    virtual void setFileLabel(FMFile *f);

    GwListNode *findFile(const char *name) const;
    GwListNode *findNode(GwRectobj *icon) const;
    void addNode(GwRectobj *icon);
    void addNodeBefore(GwListNode *node, GwRectobj *icon);
    void addNodeAfter(GwListNode *node, GwRectobj *icon);
    void removeNode(GwRectobj *icon);
    // Reads the images on WIDGET when they are missing.
    virtual void readImages(Widget widget);

    static FMFile *fileOf(GwRectobj *icon) { return static_cast<FMFile *>(icon->getKeyData(FM_FILE_KEY)); }

    std::unique_ptr<FMFile> root;
    int showDot = 0, showDotDot = 1, showHidden = 0, showDirectories = 1, showFiles = 1;
    int sorted = 1;
    int labelMode = 0;
    Pixmap fileImage = XmUNSPECIFIED_PIXMAP, fileHilite = XmUNSPECIFIED_PIXMAP;
    Pixmap dirImage = XmUNSPECIFIED_PIXMAP, dirHilite = XmUNSPECIFIED_PIXMAP;

protected:
    // Starts a load of DIR: clears the matrix and makes the root record. False (thawed) when
    // the directory cannot be stated.
    bool startLoad(const std::string &dir);
    void finishLoad();
    // Holds the chain's first node and lays it out.
    void layoutFromFirst();
    // Labels F, makes its icon (which owns F) and links it in.
    GwRectobj *placeIcon(FMFile *f);
    // Links a new icon into the element list (sorted by full name when sorting is on).
    void linkIcon(GwRectobj *icon, const FMFile *f);
    Pixmap readImage(const char *name, Widget widget, bool hilite);
    void freeImage(Pixmap &p);

    Display *display = nullptr;
};

int filenodeDblClickProc(GwRectobj *icon, XEvent *event);
unsigned long fileNodeMapEventProc(GwRectobj *icon, XEvent *event);
void deleteFileMatrix(void *matrix);

class SFileMatrix : public FileMatrix {
public:
    SFileMatrix();
    SFileMatrix(Widget drawing_area, Widget hscroll, Widget vscroll);
    ~SFileMatrix() override;

    using FileMatrix::addFile;
    using FileMatrix::fileBelongsInMatrix;
    int loadDirectory(const char *dir) override;
    GwRectobj *loadFile(const char *name) override;
    GwRectobj *addFile(const char *sfile_path, const struct stat &st) override;
    GwRectobj *addFile(const char *sfile_path) override;
    void doubleClick(GwRectobj *icon) override;
    virtual GwRectobj *addFile(FMSFile *s);
    virtual int fileBelongsInMatrix(const FMSFile *s);
    virtual void showCheckOut(GwRectobj *icon);
    virtual void showCheckIn(GwRectobj *icon);
    void readImages(Widget widget) override;

    int showCheckedIn = 1, showCheckedOut = 1;
    Pixmap lentoutImage = XmUNSPECIFIED_PIXMAP, lentoutHilite = XmUNSPECIFIED_PIXMAP;
    std::unique_ptr<FMFile> sccsDir;

private:
    // Draws the element named by the clear name of SFILE_PATH checked out.
    void markCheckedOut(const std::string &clear_name);
};
