#pragma once
// The network of a source address now belongs to the connection layer, which limits new
// connections per network; the modules' limits share it.

#include "masterserver/net/address_network.h"
