#pragma once
// The product's start-up list run in a program of its own (a tool, a test,
// a benchmark): the same steps as the module, with the teardowns kept here
// and run in reverse by the destructor. The program embeds the product's
// data as gResourceTable (zan_embed_product_data). One at a time per
// process.

namespace zan {

class CProductRuntime
{
public:
  CProductRuntime();
  ~CProductRuntime();
  CProductRuntime(const CProductRuntime&) = delete;
  CProductRuntime& operator=(const CProductRuntime&) = delete;

  // The application is up.
  bool started() const;
};

} // namespace zan
