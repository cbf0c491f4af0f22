#pragma once
// The engine identifiers of the built-in engines document, in its order. Only the ids are
// used here: the engine exports tell a known but absent engine from an unknown id.

#include <array>
#include <string_view>

namespace zuvo::stt_core::engine {

inline constexpr std::array<std::string_view, 15> kRegistryEngineIds = {
    "whisperkit",   "fluidaudio",     "sherpa-onnx", "whisper.cpp",    "mlx",
    "llama.cpp",    "transcribe.cpp", "openvino-genai", "ort-qnn",     "onnxruntime",
    "moonshine",    "speechanalyzer", "speechtranscriber", "windows-speech", "cloud",
};

}  // namespace zuvo::stt_core::engine
