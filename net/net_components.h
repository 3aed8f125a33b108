#pragma once
// Makes the request client's components known to scene documents by their names.

namespace net {

void RegisterNetComponents();

}  // namespace net
