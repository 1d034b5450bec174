// KXBOS: the operating-system description of an environment's configuration: four
// optional texts, the platform, the OS name and two more.
#pragma once

#include <string>

#include "kxb/KXBOptionalProperty.h"

namespace KXB {

class KXBOS {
 public:
  KXBOS() = default;
  // A non-null text sets its field (specified); a null one leaves it unspecified, empty.
  KXBOS(const char* platform, const char* name, const char* third, const char* fourth) {
    assign(this->platform, platform);
    assign(this->name, name);
    assign(this->third, third);
    assign(this->fourth, fourth);
  }

  KXBOptionalProperty<std::string> platform;
  KXBOptionalProperty<std::string> name;
  KXBOptionalProperty<std::string> third;
  KXBOptionalProperty<std::string> fourth;

 private:
  static void assign(KXBOptionalProperty<std::string>& field, const char* text) {
    if (text != nullptr) field.set(std::string(text));
  }
};

}  // namespace KXB
