// The namespace URI that marks the virtual server request elements on the wire (the
// request, its state, owner and properties) and that the "virtual_server_request"
// operator registers under. Every namespace URI of this system's messages uses the
// scheme and host "http://kxb.example"; only the path differs per message family.
#pragma once

namespace MN {

inline constexpr char kVirtualServerRequestNamespace[] =
    "http://kxb.example/webservices/mn/4.0.0/virtual_server_request";

}  // namespace MN
