#pragma once
// Owners of libxml2 and xmlsec1 objects: a std::unique_ptr that frees with the library's function.
#include <memory>

#include <libxml/tree.h>

namespace vendaro {

template <typename T, void (*Free)(T*)>
struct FreeWith {
    void operator()(T* p) const {
        if (p != nullptr)
            Free(p);
    }
};

template <typename T, void (*Free)(T*)>
using XmlOwner = std::unique_ptr<T, FreeWith<T, Free>>;

using XmlDocOwner = XmlOwner<xmlDoc, xmlFreeDoc>;

}  // namespace vendaro
