// io_surface_peer: a process on the engine's side of the IOSurface port
// service. Usage: io_surface_peer <service> [command...]
//
// Looks the service up, then runs each argument as a command, or, with none,
// each line of its standard input, and answers each with one line:
//   surface <width> <height> <pixel>   makes surface k (0, 1, ...) of
//                                      4-byte pixels, each the hexadecimal
//                                      <pixel>: "surface <k>"
//   register <k>                       message 1 with a send right to surface
//                                      k and a reply port: "name <name>
//                                      reply <the 44 reply bytes in hex>"
//   register-without-reply <k>         message 1 without a reply port: "sent"
//   release <name>                     message 2 for <name>: "sent"
//   send <id> <bytes> [<k>]            any message, with a reply port, and
//                                      with surface k's right: "sent"
// A command that fails answers "failed: <why>"; a failed look-up ends the
// program with status 1.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "native/io_surface_service/peer/io_surface_peer_client.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/io_surface/io_surface.h"
#include "platform/mach/mach_error.h"

namespace {

constexpr int kReplyTimeoutMs = 10000;

ScopedTypeRef<IOSurfaceRef> MakeSurface(long long width,
                                        long long height,
                                        uint32_t pixel) {
  ScopedAutoreleasePool pool;
  NSObject* keys[] = {kIOSurfaceWidth, kIOSurfaceHeight,
                      kIOSurfaceBytesPerElement};
  NSObject* values[] = {NSNumber::numberWithLongLong(width),
                        NSNumber::numberWithLongLong(height),
                        NSNumber::numberWithLongLong(4)};
  ScopedTypeRef<IOSurfaceRef> surface(
      IOSurfaceCreate(NSDictionary::dictionaryWithObjects(values, keys, 3)),
      OwnershipPolicy::kAssume);
  if (IOSurfaceRef s = surface.get()) {
    auto* pixels = static_cast<uint8_t*>(IOSurfaceGetBaseAddress(s));
    for (size_t row = 0; row < IOSurfaceGetHeight(s); ++row) {
      auto* line = reinterpret_cast<uint32_t*>(
          pixels + row * IOSurfaceGetBytesPerRow(s));
      for (size_t column = 0; column < IOSurfaceGetWidth(s); ++column) {
        line[column] = pixel;
      }
    }
  }
  return surface;
}

std::string Hex(const void* bytes, size_t size) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < size; ++i) {
    snprintf(pair, sizeof(pair), "%02x", static_cast<const uint8_t*>(bytes)[i]);
    text += pair;
  }
  return text;
}

class Peer {
 public:
  explicit Peer(std::unique_ptr<IoSurfacePeerClient> client)
      : client_(std::move(client)) {}

  std::string Run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "surface") {
      long long width = 0, height = 0;
      std::string pixel;
      words >> width >> height >> pixel;
      ScopedTypeRef<IOSurfaceRef> surface =
          MakeSurface(width, height, strtoul(pixel.c_str(), nullptr, 16));
      if (!surface) {
        return "failed: no surface";
      }
      surfaces_.push_back(std::move(surface));
      return "surface " + std::to_string(surfaces_.size() - 1);
    }
    if (command == "register" || command == "register-without-reply") {
      mach_port_t right = NewRight(&words);
      if (right == MACH_PORT_NULL) {
        return "failed: no such surface";
      }
      const bool with_reply_port = command == "register";
      IoSurfacePortMessage reply = {};
      mach_msg_return_t result =
          client_->Register(right, with_reply_port, kReplyTimeoutMs, &reply);
      if (result != MACH_MSG_SUCCESS) {
        return std::string("failed: ") + mach_error_string(result);
      }
      if (!with_reply_port) {
        return "sent";
      }
      return "name " + std::to_string(reply.port_name) + " reply " +
             Hex(&reply, sizeof(reply));
    }
    if (command == "release") {
      mach_port_name_t name = 0;
      words >> name;
      return Answer(client_->Release(name));
    }
    if (command == "send") {
      mach_msg_id_t id = 0;
      size_t size = 0;
      words >> id >> size;
      mach_port_t right = MACH_PORT_NULL;
      if (!words.eof()) {
        right = NewRight(&words);
        if (right == MACH_PORT_NULL) {
          return "failed: no such surface";
        }
      }
      return Answer(client_->Send(id, size, right));
    }
    return "failed: unknown command " + command;
  }

 private:
  // A new send right to the surface whose index `words` holds next.
  mach_port_t NewRight(std::istringstream* words) {
    size_t index = surfaces_.size();
    *words >> index;
    if (index >= surfaces_.size()) {
      return MACH_PORT_NULL;
    }
    return IOSurfaceCreateMachPort(surfaces_[index].get());
  }

  static std::string Answer(mach_msg_return_t result) {
    return result == MACH_MSG_SUCCESS
               ? "sent"
               : std::string("failed: ") + mach_error_string(result);
  }

  std::unique_ptr<IoSurfacePeerClient> client_;
  std::vector<ScopedTypeRef<IOSurfaceRef>> surfaces_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <service> [command...]\n", argv[0]);
    return 2;
  }
  std::string error;
  std::unique_ptr<IoSurfacePeerClient> client =
      IoSurfacePeerClient::Connect(argv[1], &error);
  if (!client) {
    printf("failed: %s\n", error.c_str());
    return 1;
  }
  Peer peer(std::move(client));
  if (argc > 2) {
    for (int i = 2; i < argc; ++i) {
      printf("%s\n", peer.Run(argv[i]).c_str());
    }
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    printf("%s\n", peer.Run(line).c_str());
    fflush(stdout);
  }
  return 0;
}
