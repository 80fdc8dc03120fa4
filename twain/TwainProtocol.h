#pragma once
// The scanner protocol, version 1.6: the structures exchanged with the data
// source manager and the sources, and the codes that name operations and
// outcomes. Written from the protocol's published description; every
// structure is packed on 2-byte boundaries as the protocol packs it, and the
// sizes below are checked at compile time.
//
// Handles (capability containers, native bitmaps) are blocks from the C
// allocator: whoever receives one frees it with std::free, on either side of
// the manager boundary.
#include <cstddef>
#include <cstdint>

namespace vlx {

using TwHandle = void*;
using TwMemRef = void*;

#pragma pack(push, 2)

// Fixed-point real: whole part and 1/65536ths.
struct TwFix32 {
    int16_t whole;
    uint16_t frac;
};

struct TwFrame {
    TwFix32 left;
    TwFix32 top;
    TwFix32 right;
    TwFix32 bottom;
};

// Fixed-size, zero-terminated strings of the protocol.
using TwStr32 = char[34];
using TwStr64 = char[66];
using TwStr128 = char[130];
using TwStr255 = char[256];

struct TwVersion {
    uint16_t majorNum;
    uint16_t minorNum;
    uint16_t language;
    uint16_t country;
    TwStr32 info;
};

struct TwIdentity {
    uint32_t id;
    TwVersion version;
    uint16_t protocolMajor;
    uint16_t protocolMinor;
    uint32_t supportedGroups;
    TwStr32 manufacturer;
    TwStr32 productFamily;
    TwStr32 productName;
};

struct TwUserInterface {
    uint16_t showUI;
    uint16_t modalUI;
    TwHandle parent;
};

struct TwCapability {
    uint16_t cap;
    uint16_t conType;
    TwHandle container;
};

struct TwOneValue {
    uint16_t itemType;
    uint32_t item;
};

struct TwRange {
    uint16_t itemType;
    uint32_t minValue;
    uint32_t maxValue;
    uint32_t stepSize;
    uint32_t defaultValue;
    uint32_t currentValue;
};

// Followed by numItems items of the item type's size.
struct TwEnumerationHeader {
    uint16_t itemType;
    uint32_t numItems;
    uint32_t currentIndex;
    uint32_t defaultIndex;
};

struct TwEvent {
    TwMemRef event;       // the platform's message
    uint16_t message;     // set by the source: MSG_XFERREADY, MSG_CLOSEDSREQ, ...
};

struct TwPendingXfers {
    uint16_t count;
    uint32_t reserved;
};

struct TwSetupFileXfer {
    TwStr255 fileName;
    uint16_t format;
    int16_t vRefNum;
};

struct TwImageLayout {
    TwFrame frame;
    uint32_t documentNumber;
    uint32_t pageNumber;
    uint32_t frameNumber;
};

struct TwStatus {
    uint16_t conditionCode;
    uint16_t reserved;
};

#pragma pack(pop)

static_assert(sizeof(TwFix32) == 4);
static_assert(sizeof(TwFrame) == 16);
static_assert(sizeof(TwVersion) == 42);
static_assert(sizeof(TwIdentity) == 156);
static_assert(sizeof(TwUserInterface) == 4 + sizeof(TwHandle));
static_assert(sizeof(TwCapability) == 4 + sizeof(TwHandle));
static_assert(sizeof(TwOneValue) == 6);
static_assert(sizeof(TwRange) == 22);
static_assert(sizeof(TwEnumerationHeader) == 14);
static_assert(sizeof(TwEvent) == sizeof(TwMemRef) + 2);
static_assert(sizeof(TwPendingXfers) == 6);
static_assert(sizeof(TwSetupFileXfer) == 260);
static_assert(sizeof(TwImageLayout) == 28);
static_assert(sizeof(TwStatus) == 4);

namespace tw {

// Groups.
constexpr uint32_t DG_CONTROL = 0x0001;
constexpr uint32_t DG_IMAGE = 0x0002;

// Data types.
constexpr uint16_t DAT_NULL = 0x0000;
constexpr uint16_t DAT_CAPABILITY = 0x0001;
constexpr uint16_t DAT_EVENT = 0x0002;
constexpr uint16_t DAT_IDENTITY = 0x0003;
constexpr uint16_t DAT_PARENT = 0x0004;
constexpr uint16_t DAT_PENDINGXFERS = 0x0005;
constexpr uint16_t DAT_SETUPFILEXFER = 0x0007;
constexpr uint16_t DAT_STATUS = 0x0008;
constexpr uint16_t DAT_USERINTERFACE = 0x0009;
constexpr uint16_t DAT_IMAGELAYOUT = 0x0102;
constexpr uint16_t DAT_IMAGENATIVEXFER = 0x0104;
constexpr uint16_t DAT_IMAGEFILEXFER = 0x0105;

// Messages.
constexpr uint16_t MSG_NULL = 0x0000;
constexpr uint16_t MSG_GET = 0x0001;
constexpr uint16_t MSG_GETCURRENT = 0x0002;
constexpr uint16_t MSG_GETDEFAULT = 0x0003;
constexpr uint16_t MSG_GETFIRST = 0x0004;
constexpr uint16_t MSG_GETNEXT = 0x0005;
constexpr uint16_t MSG_SET = 0x0006;
constexpr uint16_t MSG_RESET = 0x0007;
constexpr uint16_t MSG_XFERREADY = 0x0101;
constexpr uint16_t MSG_CLOSEDSREQ = 0x0102;
constexpr uint16_t MSG_CLOSEDSOK = 0x0103;
constexpr uint16_t MSG_OPENDSM = 0x0301;
constexpr uint16_t MSG_CLOSEDSM = 0x0302;
constexpr uint16_t MSG_OPENDS = 0x0401;
constexpr uint16_t MSG_CLOSEDS = 0x0402;
constexpr uint16_t MSG_USERSELECT = 0x0403;
constexpr uint16_t MSG_DISABLEDS = 0x0501;
constexpr uint16_t MSG_ENABLEDS = 0x0502;
constexpr uint16_t MSG_PROCESSEVENT = 0x0601;
constexpr uint16_t MSG_ENDXFER = 0x0701;

// Return codes.
constexpr uint16_t TWRC_SUCCESS = 0;
constexpr uint16_t TWRC_FAILURE = 1;
constexpr uint16_t TWRC_CHECKSTATUS = 2;
constexpr uint16_t TWRC_CANCEL = 3;
constexpr uint16_t TWRC_DSEVENT = 4;
constexpr uint16_t TWRC_NOTDSEVENT = 5;
constexpr uint16_t TWRC_XFERDONE = 6;
constexpr uint16_t TWRC_ENDOFLIST = 7;

// Condition codes.
constexpr uint16_t TWCC_SUCCESS = 0;
constexpr uint16_t TWCC_BUMMER = 1;
constexpr uint16_t TWCC_LOWMEMORY = 2;
constexpr uint16_t TWCC_NODS = 3;
constexpr uint16_t TWCC_MAXCONNECTIONS = 4;
constexpr uint16_t TWCC_OPERATIONERROR = 5;
constexpr uint16_t TWCC_BADCAP = 6;
constexpr uint16_t TWCC_BADPROTOCOL = 9;
constexpr uint16_t TWCC_BADVALUE = 10;
constexpr uint16_t TWCC_SEQERROR = 11;
constexpr uint16_t TWCC_BADDEST = 12;
constexpr uint16_t TWCC_CAPUNSUPPORTED = 13;
constexpr uint16_t TWCC_CAPBADOPERATION = 14;
// Named by later versions of the protocol; sources report them for the
// device faults they describe, and callers of 1.6 read them as failures.
constexpr uint16_t TWCC_DENIED = 16;
constexpr uint16_t TWCC_PAPERJAM = 20;
constexpr uint16_t TWCC_CHECKDEVICEONLINE = 23;

// Container types.
constexpr uint16_t TWON_ENUMERATION = 4;
constexpr uint16_t TWON_ONEVALUE = 5;
constexpr uint16_t TWON_RANGE = 6;
constexpr uint16_t TWON_DONTCARE16 = 0xFFFF;

// Item types.
constexpr uint16_t TWTY_INT8 = 0;
constexpr uint16_t TWTY_INT16 = 1;
constexpr uint16_t TWTY_INT32 = 2;
constexpr uint16_t TWTY_UINT8 = 3;
constexpr uint16_t TWTY_UINT16 = 4;
constexpr uint16_t TWTY_UINT32 = 5;
constexpr uint16_t TWTY_BOOL = 6;
constexpr uint16_t TWTY_FIX32 = 7;
constexpr uint16_t TWTY_FRAME = 8;
constexpr uint16_t TWTY_STR32 = 9;
constexpr uint16_t TWTY_STR64 = 10;
constexpr uint16_t TWTY_STR128 = 11;
constexpr uint16_t TWTY_STR255 = 12;

// Bytes of one item of each type, 0 for an unknown type.
constexpr size_t ItemSize(uint16_t itemType) {
    constexpr size_t sizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
    return itemType < sizeof sizes / sizeof sizes[0] ? sizes[itemType] : 0;
}
// The integer kinds (Boolean included) the protocol holds in at most 4 bytes.
constexpr bool IsIntegerItem(uint16_t itemType) { return itemType <= TWTY_BOOL; }

// Capabilities.
constexpr uint16_t CAP_XFERCOUNT = 0x0001;
constexpr uint16_t ICAP_PIXELTYPE = 0x0101;
constexpr uint16_t ICAP_UNITS = 0x0102;
constexpr uint16_t ICAP_XFERMECH = 0x0103;
constexpr uint16_t CAP_SUPPORTEDCAPS = 0x1005;
constexpr uint16_t CAP_INDICATORS = 0x100B;
constexpr uint16_t CAP_UICONTROLLABLE = 0x100E;
constexpr uint16_t CAP_DEVICEONLINE = 0x100F;
constexpr uint16_t ICAP_AUTOBRIGHT = 0x1100;
constexpr uint16_t ICAP_BRIGHTNESS = 0x1101;
constexpr uint16_t ICAP_CONTRAST = 0x1103;
constexpr uint16_t ICAP_GAMMA = 0x1108;
constexpr uint16_t ICAP_IMAGEFILEFORMAT = 0x110C;
constexpr uint16_t ICAP_PHYSICALWIDTH = 0x1111;
constexpr uint16_t ICAP_PHYSICALHEIGHT = 0x1112;
constexpr uint16_t ICAP_XRESOLUTION = 0x1118;
constexpr uint16_t ICAP_YRESOLUTION = 0x1119;
constexpr uint16_t ICAP_PIXELFLAVOR = 0x111F;

// Capability values.
constexpr uint16_t TWPT_BW = 0;
constexpr uint16_t TWPT_GRAY = 1;
constexpr uint16_t TWPT_RGB = 2;
constexpr uint16_t TWPT_PALETTE = 3;
constexpr uint16_t TWUN_INCHES = 0;
constexpr uint16_t TWUN_CENTIMETERS = 1;
constexpr uint16_t TWUN_PICAS = 2;
constexpr uint16_t TWUN_POINTS = 3;
constexpr uint16_t TWUN_TWIPS = 4;
constexpr uint16_t TWUN_PIXELS = 5;
constexpr uint16_t TWSX_NATIVE = 0;
constexpr uint16_t TWSX_FILE = 1;
constexpr uint16_t TWFF_TIFF = 0;
constexpr uint16_t TWFF_BMP = 2;
constexpr uint16_t TWPF_CHOCOLATE = 0;
constexpr uint16_t TWPF_VANILLA = 1;

// Identity values.
constexpr uint32_t DG_SUPPORTED = DG_CONTROL | DG_IMAGE;
constexpr uint16_t TWLG_USA = 13;
constexpr uint16_t TWCY_USA = 1;

}  // namespace tw

// Fixed-point conversions: v = trunc(x * 65536 + 0.5), whole = v >> 16.
TwFix32 ToFix32(double value);
double FromFix32(TwFix32 value);
uint32_t Fix32Bits(TwFix32 value);
TwFix32 Fix32FromBits(uint32_t bits);

// Copies `text` into a fixed-size protocol string field, cut to fit, the
// rest of the field zeroed.
void SetProtocolString(char* field, size_t fieldSize, const char* text);

// An identity speaking protocol 1.6 with every data group, version 1.0 in
// US English, carrying the given names.
TwIdentity MakeIdentity(const char* versionInfo, const char* manufacturer,
                        const char* productFamily, const char* productName);

// Entry points of the manager and of a source module.
using DsmEntryProc = uint16_t (*)(TwIdentity* origin, TwIdentity* dest, uint32_t group,
                                  uint16_t dataType, uint16_t message, TwMemRef data);
using DsEntryProc = uint16_t (*)(TwIdentity* origin, uint32_t group, uint16_t dataType,
                                 uint16_t message, TwMemRef data);

}  // namespace vlx
