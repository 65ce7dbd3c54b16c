namespace zan {

static int64_t roundedValue(double v)
{
  return int64_t(v);
}

} // namespace zan
