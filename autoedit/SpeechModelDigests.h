#pragma once

// The published SHA-256 digests of the speech model files, as 64 lower-case
// hexadecimal characters, by file name. A download is accepted only when its
// digest is the one here; a model whose digest were empty could never be
// accepted, because no file could be checked against it.
//
// ggml-base.en.bin: whisper.cpp's English base model (147,964,211 bytes).
// pyannote-segmentation-3.0.onnx: the sherpa-onnx export of pyannote
//     segmentation 3.0, published there as model.onnx (5,992,913 bytes).
// 3dspeaker-campplus-en.onnx: the 3D-Speaker CAM++ English VoxCeleb 16 kHz
//     speaker embedding model (29,596,978 bytes).

namespace autoedit::digests
{
struct ModelDigest
{
    const char* fileName;
    const char* sha256;
};

inline constexpr ModelDigest speechModelDigests[] = {
    { "ggml-base.en.bin", "a03779c86df3323075f5e796cb2ce5029f00ec8869eee3fdfb897afe36c6d002" },
    { "pyannote-segmentation-3.0.onnx", "220ad67ca923bef2fa91f2390c786097bf305bceb5e261d4af67b38e938e1079" },
    { "3dspeaker-campplus-en.onnx", "357a834f702b80161e5b981182c038e18553c1f2ca752ed6cec2052365d4129b" },
};
} // namespace autoedit::digests
