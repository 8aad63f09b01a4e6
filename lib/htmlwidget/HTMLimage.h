/* Images of the HTML widget without a display: records, the client image table, the XPM
   readers (colours looked up through a seam) and the process-wide cache of records by path. */
#ifndef FORGEBAY_HTMLIMAGE_H
#define FORGEBAY_HTMLIMAGE_H

#include <stdio.h>

#include <X11/Xlib.h>

#ifdef __cplusplus
extern "C" {
#endif

struct FormInfo;

typedef struct ImageInfo {
    int ismap;
    struct FormInfo *fptr;
    int internal;
    int width, height;
    int num_colors;
    int *reds, *greens, *blues; /* 16-bit intensities */
    unsigned char *image_data;  /* width x height colour indices, or null */
    Pixmap image;               /* made on first drawing, or None */
    char *text;                 /* the img tag's NAME */
    /* An element's record refers to the shared record (cached, or the placeholder) that
       holds its colours, pixels and pixmap; shared records refer to themselves. */
    struct ImageInfo *shared;
} ImageInfo;

enum { HTML_IMAGE_PLACEHOLDER_SIZE = 12, HTML_IMAGE_COLOURS = 256 };

/* Colour look-up of the readers: parse turns a colour name or #rgb value into 16-bit intensities
   (non-zero on success); background is the transparent colour, foreground the widget's. */
typedef struct HTMLImageColours {
    int (*parse)(void *closure, const char *spec, XColor *colour);
    void *closure;
    XColor foreground, background;
} HTMLImageColours;

/* What a reader gives: width x height indices into 256 colours. */
typedef struct HTMLRawImage {
    int width, height;
    XColor colours[HTML_IMAGE_COLOURS];
    unsigned char *pixels; /* malloc'd */
    int transparent;       /* colour index, or -1 */
} HTMLRawImage;

/* The shared placeholder record: 12 x 12, no colours, no pixels. */
ImageInfo *NoImageData(void);
int AnchoredHeight(void);

/* Version-1 XPM (C source with #define lines); 1 and *raw filled, or 0 (no image). */
int HTMLReadXpm1(FILE *file, const HTMLImageColours *colours, HTMLRawImage *raw);
/* XPM 2 and 3 through libXpm; the BgColor entry is the transparent one. */
int HTMLReadXpm3(const char *path, const HTMLImageColours *colours, HTMLRawImage *raw);

/* The cached record of path, read when absent (unless no_load); null when the path is empty
   or the file gives no image. xpm1 allows the version-1 reader. */
ImageInfo *HTMLImageLoad(const char *path, const HTMLImageColours *colours, int xpm1, int no_load);

/* The client image table and directory. */
const char *_HTMLclient_imagedir_set(const char *directory);
int *_HTMLclient_image_add(const char *name, int count, char **files, int *thresholds);
/* The path of a client image name (the part after "KTRX-internal-") for a font ascent, a new
   string; null without an entry. */
char *HTMLClientImagePath(const char *name, int ascent);
/* Entries of the client table and its room (for tests). */
int HTMLClientImageCount(void);
int HTMLClientImageRoom(void);

#ifdef __cplusplus
}
#endif

#endif
