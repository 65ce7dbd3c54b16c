namespace zan {

namespace {

int32_t roundedValue(double v)
{
  return int32_t(v);
}

} // namespace

} // namespace zan
