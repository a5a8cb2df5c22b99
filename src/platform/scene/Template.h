// Stored object definitions that are cloned into the scene; never updated or drawn themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/SceneObject.h"

namespace hd {

class Template {
public:
    explicit Template(std::string name);
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    SceneObject& Root() const { return *objects_.front(); }
    // Adds an object to the template's tree, under `parent` (the root when null).
    SceneObject& Create(std::string name, SceneObject* parent = nullptr);
    template <class T>
    T* Get() const {
        return Root().Get<T>();
    }
    // Objects in creation order, parents before their children.
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }

private:
    std::vector<std::unique_ptr<SceneObject>> objects_;
};

// Templates are owned by the content library and outlive every clone of them.
using TemplateRef = const Template*;

}  // namespace hd
