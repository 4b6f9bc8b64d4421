#pragma once
// Checks of what a command is given, told to the user as failures before any work starts.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace clickory::cli {

// A failure of a command, meant for the user as it stands.
class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The images of `dir` in creation order (the first `limit` of them); raises CommandFailure
// when the folder is missing, unreadable or holds no image.
std::vector<std::filesystem::path> input_images(const std::string& dir,
                                                std::optional<int> limit = std::nullopt);

// Raises CommandFailure unless `folder` exists as a folder that this process can write in.
void require_folder(const std::filesystem::path& folder);

// Raises CommandFailure unless the folder that is to receive `path` exists and `path` is
// not itself a folder.
void require_output_folder(const std::filesystem::path& path);

// Points the model client at the port and time-out given by CLICKORY_MODEL_PORT and
// CLICKORY_MODEL_TIMEOUT, when set.
void apply_model_server_environment();

// Sends the warm-up request with `image` (a blank picture with `blank_picture`, when the
// shots are to reach the model covered) and raises CommandFailure, with the reason, when
// the model server cannot be reached or does not answer as a chat server does.
void check_model_server(const std::string& model, const std::filesystem::path& image,
                        bool blank_picture = false);

}  // namespace clickory::cli
