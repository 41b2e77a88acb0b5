#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/image.h"
#include "platform/url.h"
#include "platform/view.h"

namespace platform {

// Keys of an image picker's result, by their toolkit names.
inline constexpr const char* UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";
inline constexpr const char* UIImagePickerControllerCropRect = "UIImagePickerControllerCropRect";
inline constexpr const char* UIImagePickerControllerImageURL = "UIImagePickerControllerImageURL";
inline constexpr const char* UIImagePickerControllerMediaURL = "UIImagePickerControllerMediaURL";

// One value of a picker result: a text (a media type), a URL, an image, a rectangle or a number.
using PickerInfoValue = std::variant<std::string, URL, std::shared_ptr<Image>, Rect, double>;

// What a picker hands its delegate when the user has picked.
using PickerInfo = std::map<std::string, PickerInfoValue>;

// A readable one-line description, as the toolkit prints a dictionary.
std::string describePickerInfo(const PickerInfo& info);

}  // namespace platform
