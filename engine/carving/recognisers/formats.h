#pragma once
// The descriptor of every carved format, each defined beside its recogniser.
#include "engine/carving/recognisers/format_descriptor.h"

extern const FormatDescriptor kAviFormat;
extern const FormatDescriptor kWaveFormat;
extern const FormatDescriptor kWebpFormat;
extern const FormatDescriptor kMidiFormat;
extern const FormatDescriptor kMp3Format;
extern const FormatDescriptor kMpegProgramFormat;
extern const FormatDescriptor kAiffFormat;
extern const FormatDescriptor kIsoMediaFormat;
extern const FormatDescriptor kBmpFormat;
extern const FormatDescriptor kGifFormat;
extern const FormatDescriptor kJpegFormat;
extern const FormatDescriptor kPngFormat;
extern const FormatDescriptor kTiffFormat;
extern const FormatDescriptor kTiffLittleEndianFormat;
extern const FormatDescriptor kCr2Format;
extern const FormatDescriptor kNefFormat;
extern const FormatDescriptor kMrwFormat;
extern const FormatDescriptor kOleCompoundFormat;
