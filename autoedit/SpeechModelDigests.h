#pragma once

// The published SHA-256 digests of the speech model files, as 64 lower-case
// hexadecimal characters, by file name. This table is configuration of the
// build: whoever packages Wavelot for a models server fills it in from the
// digests published with the files. A model whose digest is empty here is
// never accepted after a download, because no file can be checked against it.

namespace autoedit::digests
{
struct ModelDigest
{
    const char* fileName;
    const char* sha256;
};

inline constexpr ModelDigest speechModelDigests[] = {
    { "ggml-base.en.bin", "" },
    { "pyannote-segmentation-3.0.onnx", "" },
    { "3dspeaker-campplus-en.onnx", "" },
};
} // namespace autoedit::digests
