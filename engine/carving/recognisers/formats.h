/*
 * Declares each carved format's descriptor with external linkage so format_table.cpp can take its
 * address. Each definition repeats extern in its recogniser's file, since a const object at
 * namespace scope otherwise has internal linkage and could not be reached from here.
 */
#pragma once
// The descriptor of every carved format, each defined beside its recogniser.
#include "engine/carving/recognisers/format_descriptor.h"

// Declaration order here is free; the order that counts is kFormats in format_table.cpp. A
// descriptor defined but not listed there is never looked up.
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
extern const FormatDescriptor kGzipFormat;
extern const FormatDescriptor kBzip2Format;
extern const FormatDescriptor kXzFormat;
extern const FormatDescriptor kSevenZipFormat;
extern const FormatDescriptor kSqliteFormat;
extern const FormatDescriptor kCabFormat;
extern const FormatDescriptor kTarFormat;
extern const FormatDescriptor kPdfFormat;
extern const FormatDescriptor kZipFormat;
extern const FormatDescriptor kFlacFormat;
extern const FormatDescriptor kOggFormat;
extern const FormatDescriptor kMatroskaFormat;
extern const FormatDescriptor kFlvFormat;
extern const FormatDescriptor kPsdFormat;
extern const FormatDescriptor kIcoFormat;
extern const FormatDescriptor kElfFormat;
extern const FormatDescriptor kPeFormat;
extern const FormatDescriptor kAsfFormat;
extern const FormatDescriptor kRtfFormat;
extern const FormatDescriptor kXmlFormat;
extern const FormatDescriptor kPostScriptFormat;
extern const FormatDescriptor kEpsPreviewFormat;
extern const FormatDescriptor kRarFormat;
