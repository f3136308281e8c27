#ifndef FOLIMO_INTERFACE_H
#define FOLIMO_INTERFACE_H

/*
 * Interface of the Folimo PDF plug-in: a shared library of ten plain C functions that turns RGB
 * page pictures into one PDF file. A session runs
 *
 *     Initialize, SetDefaultStyleParams, SetDefaultCompParams, OpenDocument,
 *     ConvertPDF (once per page), CloseDocument, Dispose
 *
 * and every status is 0 on success. The records below are laid out for the 64-bit interface;
 * their sizes and the offsets callers fill in are checked at compile time.
 */

/* A C interface: C headers, typedefs and (void) parameter lists on purpose. */
/* NOLINTBEGIN(modernize-deprecated-headers, modernize-use-using, modernize-redundant-void-arg) */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Document style. SetDefaultStyleParams fills it in; OpenDocument reads it. */
typedef struct _t_PDFCreateStyle {
    int16_t sPageLayout;
    int16_t sPageMode;
    int16_t sColorMode;
    uint16_t usViewerFlags;
    int32_t lImageQuality;
    int32_t lDownsampleResolution;
    int32_t lPDFVersion;
    const char* pszProducer;
    int32_t lEmbedFonts;
    const char* pszCreator;
    int32_t lReserved;
} _t_PDFCreateStyle;

/* Image compression. SetDefaultCompParams fills it in; OpenDocument reads it. */
typedef struct _t_PDFCreateComp {
    int32_t lColorCompression;
    int32_t lCompressionLevel;
    uint8_t ucReserved[20];
} _t_PDFCreateComp;

/* Encryption. */
typedef struct _t_PDFCreateCrypt {
    const char* pszOwnerPassword;
    const char* pszUserPassword;
    int32_t lPermissions;
    int32_t lKeyLength;
    const char* pszFilter;
} _t_PDFCreateCrypt;

/* Text recognition. */
typedef struct _t_PDFCreateOcr {
    int32_t lEnabled;
    const char* pszLanguage;
    const char* pszDictionaryPath;
    const char* pszEnginePath;
    int32_t lAccuracy;
} _t_PDFCreateOcr;

/* Document information. */
typedef struct _t_PDFCreateInfo {
    int32_t lFlags;
    const char* pszTitle;
    const char* pszAuthor;
    const char* pszSubject;
    const char* pszKeywords;
    const char* pszCreator;
} _t_PDFCreateInfo;

/* Expiry of the document. */
typedef struct _t_PDFCreateExpiration {
    int32_t lEnabled;
    uint32_t ulDate;
    const char* pszMessage;
} _t_PDFCreateExpiration;

/* A rectangle in points. */
typedef struct _t_PDCRect {
    float left;
    float top;
    float right;
    float bottom;
} _t_PDCRect;

/* Text laid over a page; the plug-in accepts none so far. */
typedef struct _t_PDFCreateTextData _t_PDFCreateTextData;

/* Format code of a picture of three bytes per pixel, red, green, blue, rows from the top. */
#define FOLIMO_FORMAT_RGB24 1028

/* One page picture. */
typedef struct _t_PDFCreateData {
    int32_t lFormat; /* FOLIMO_FORMAT_RGB24 */
    int32_t lReserved0;
    uint8_t* pData; /* the pixels */
    uint32_t ulDataSize; /* byte count of the pixels: width x height x 3 */
    int32_t lReserved1;
    int32_t lWidth; /* pixels */
    int32_t lHeight; /* pixels */
    uint8_t ucReserved2[8];
    float fWidth; /* pixels */
    float fHeight; /* pixels */
    int16_t sResolution; /* dots per inch */
    int16_t sReserved3;
    int32_t lReserved4;
    void* pReserved5[3];
} _t_PDFCreateData;

/* The pictures of one page. */
typedef struct _t_PDFCreateDataComponent {
    uint32_t ulCount;
    _t_PDFCreateData* pData;
    _t_PDFCreateTextData* pTextData;
} _t_PDFCreateDataComponent;

/* Data of the caller's own that the plug-in keeps for the session. */
typedef struct _t_PDFCreatePrivateData {
    FILE* pLogFile;
    const char* pszName;
    int32_t lValue;
    uint32_t ulFlags;
    const char* pszText;
    _t_PDFCreateDataComponent* pComponent;
} _t_PDFCreatePrivateData;

/* Callbacks of ConvertPDF, either may be null: inProc is asked before the page is drawn and
 * prProc is told the page's progress in percent; a non-zero answer of either stops the page. */
typedef int32_t (*FolimoInProc)(void);
typedef int32_t (*FolimoPrProc)(int32_t percent);

/* Mode of OpenDocument: create a new file at the path. */
#define FOLIMO_OPEN_CREATE 1

/* The plug-in's own statuses. */
#define FOLIMO_OK 0
#define FOLIMO_ERR_STATE 1001 /* a call out of order, or a second session at once */
#define FOLIMO_ERR_PARAM 1002 /* a missing or invalid argument or record */
#define FOLIMO_ERR_FILE 1003 /* the file cannot be created or written */
#define FOLIMO_ERR_UNSUPPORTED 1004 /* encryption, text recognition, expiry, crop box or rotation */
#define FOLIMO_ERR_PDF 1005 /* the PDF library failed */
#define FOLIMO_ERR_CANCELLED 1006 /* a callback stopped the page */

/* The entry points, by the names the library exports them under. */
typedef int32_t (*FolimoInitializeProc)(void);
typedef int32_t (*FolimoDisposeProc)(void);
typedef int32_t (*FolimoOpenDocumentProc)(int32_t mode, const char* path, _t_PDFCreateStyle* style,
    _t_PDFCreateInfo* info, _t_PDFCreateCrypt* crypt, _t_PDFCreateComp* comp, _t_PDFCreateOcr* ocr,
    _t_PDFCreateExpiration* expiration);
typedef int32_t (*FolimoConvertPDFProc)(uint32_t pageWidth, uint32_t pageHeight, _t_PDCRect* cropBox, int16_t rotate,
    _t_PDFCreateDataComponent* data, FolimoInProc inProc, FolimoPrProc prProc);
typedef int32_t (*FolimoCloseDocumentProc)(void);
typedef void (*FolimoSetDefaultStyleParamsProc)(_t_PDFCreateStyle* style);
typedef void (*FolimoSetDefaultCompParamsProc)(_t_PDFCreateComp* comp);
typedef void (*FolimoSetDefaultOcrParamsProc)(_t_PDFCreateOcr* ocr);
typedef void (*FolimoSetDefaultCryptParamsProc)(_t_PDFCreateCrypt* crypt);
typedef void (*FolimoSetPrivateDataProc)(_t_PDFCreatePrivateData* data);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(void*) == 8, "the Folimo interface is the 64-bit one");
static_assert(sizeof(_t_PDFCreateStyle) == 56);
static_assert(offsetof(_t_PDFCreateStyle, lImageQuality) == 8);
static_assert(offsetof(_t_PDFCreateStyle, pszProducer) == 24);
static_assert(offsetof(_t_PDFCreateStyle, pszCreator) == 40);
static_assert(sizeof(_t_PDFCreateComp) == 28);
static_assert(sizeof(_t_PDFCreateCrypt) == 32);
static_assert(sizeof(_t_PDFCreateOcr) == 40);
static_assert(sizeof(_t_PDFCreateInfo) == 48);
static_assert(sizeof(_t_PDFCreateExpiration) == 16);
static_assert(sizeof(_t_PDCRect) == 16);
static_assert(sizeof(_t_PDFCreateDataComponent) == 24);
static_assert(offsetof(_t_PDFCreateDataComponent, pData) == 8);
static_assert(offsetof(_t_PDFCreateDataComponent, pTextData) == 16);
static_assert(sizeof(_t_PDFCreateData) == 80);
static_assert(offsetof(_t_PDFCreateData, lFormat) == 0);
static_assert(offsetof(_t_PDFCreateData, pData) == 8);
static_assert(offsetof(_t_PDFCreateData, ulDataSize) == 16);
static_assert(offsetof(_t_PDFCreateData, lWidth) == 24);
static_assert(offsetof(_t_PDFCreateData, lHeight) == 28);
static_assert(offsetof(_t_PDFCreateData, ucReserved2) == 32);
static_assert(offsetof(_t_PDFCreateData, fWidth) == 40);
static_assert(offsetof(_t_PDFCreateData, fHeight) == 44);
static_assert(offsetof(_t_PDFCreateData, sResolution) == 48);
static_assert(sizeof(_t_PDFCreatePrivateData) == 40);
#endif

/* NOLINTEND(modernize-deprecated-headers, modernize-use-using, modernize-redundant-void-arg) */

#endif /* FOLIMO_INTERFACE_H */
