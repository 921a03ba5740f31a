// One brush stroke on a 1024 x 1024 surface as the paint manager records it (draw the
// surface mesh in UV space with a brush kernel, copy the mask, copy it again through a
// second kernel), against a plain loop that hands the same kernels every texel with
// no rasterizer in between. Also counts heap allocations per stroke in steady state.
#include <benchmark/benchmark.h>

#define HUE_COUNT_ALLOCATIONS
#include "BenchSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/World.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PaintDevice.h"

namespace {

using namespace hue;

constexpr int kSize = 1024;

// A brush like the game's: old paint from "_MainTex" mixed toward the colour near the centre.
struct Brush : ShaderKernel {
  int mainTex = Shader::PropertyToID("_MainTex"), pos = Shader::PropertyToID("_PainterPosition"),
      radius = Shader::PropertyToID("_Radius"), color = Shader::PropertyToID("_PainterColor");
  const RenderTexture* old = nullptr;
  Vec3 centre;
  float r = 1;
  Color c;
  void Begin(const ShaderContext& ctx) override {
    old = ctx.GetTexture(mainTex);
    Vec4 p = ctx.GetVector(pos);
    centre = {p.x, p.y, p.z};
    r = ctx.GetFloat(radius);
    c = ctx.GetColor(color);
  }
  bool Shade(const ShaderContext&, const Fragment& f, Color& out) override {
    Color o = old->GetPixel(f.x, f.y);
    float w = 1 - Clamp01(Distance(f.worldPosition, centre) / r);
    out = Lerp(o, c, w);
    return true;
  }
};

// Passes the mask through where it is painted, else takes the left neighbour.
struct Extend : ShaderKernel {
  bool Shade(const ShaderContext& ctx, const Fragment& f, Color& out) override {
    out = f.source.a > 0 ? f.source : ctx.source->GetPixel(f.x - 1, f.y);
    return true;
  }
};

struct Stroke {
  World world;
  PaintDevice device;
  CommandBuffer cmd{"stroke"};
  RenderTexture mask{kSize, kSize}, support{kSize, kSize}, shown{kSize, kSize};
  std::shared_ptr<RenderTexture> supportRef{std::shared_ptr<RenderTexture>(), &support};
  Material paint{"Paint"}, extend{"Extend"};
  std::shared_ptr<Brush> brush = std::make_shared<Brush>();
  std::shared_ptr<Extend> ext = std::make_shared<Extend>();
  MeshRenderer* road = nullptr;
  float z = 0;

  Stroke() {
    device.RegisterKernel("Paint", brush);
    device.RegisterKernel("Extend", ext);
    road = world.CreateObject("road").AddComponent<MeshRenderer>();
    road->mesh = std::make_shared<Mesh>(MeshBuilder::Plane({4, 20}, 1, 10));
    paint.SetTexture("_MainTex", supportRef);
    paint.SetFloat("_Radius", 1.0f);
    paint.SetColor("_PainterColor", Color(1, 0, 0, 1));
  }
  void Run() {
    z = z > 9 ? -9 : z + 0.5f;
    paint.SetVector("_PainterPosition", Vec4(0, 0, z, 0));
    cmd.Clear();
    cmd.SetRenderTarget(&mask);
    cmd.DrawRenderer(road, &paint, 0, 0);
    cmd.SetRenderTarget(&support);
    cmd.Blit(&mask, &support);
    cmd.SetRenderTarget(&shown);
    cmd.Blit(&mask, &shown, &extend);
    device.Execute(cmd);
  }
  // The same work without the rasterizer: every texel straight to the kernels.
  void Plain() {
    z = z > 9 ? -9 : z + 0.5f;
    paint.SetVector("_PainterPosition", Vec4(0, 0, z, 0));
    ShaderContext pc;
    pc.target = &mask;
    pc.material = &paint;
    // Through the registry, as the device calls them.
    ShaderKernel& bk = *device.FindKernel("Paint");
    ShaderKernel& ek = *device.FindKernel("Extend");
    bk.Begin(pc);
    Fragment f;
    Color out;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        f.x = x;
        f.y = y;
        f.uv = {(x + 0.5f) / kSize, (y + 0.5f) / kSize};
        f.worldPosition = {(f.uv.x - 0.5f) * 4, 0, (f.uv.y - 0.5f) * 20};
        bk.Shade(pc, f, out);
        uint8_t* t = mask.Texel(x, y);
        t[0] = RenderTexture::ToByte(out.r), t[1] = RenderTexture::ToByte(out.g);
        t[2] = RenderTexture::ToByte(out.b), t[3] = RenderTexture::ToByte(out.a);
      }
    support.CopyFrom(mask);
    ShaderContext ec;
    ec.target = &shown;
    ec.material = &extend;
    ec.source = &mask;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint8_t* s = mask.Texel(x, y);
        f.x = x;
        f.y = y;
        f.source = {RenderTexture::FromByte(s[0]), RenderTexture::FromByte(s[1]), RenderTexture::FromByte(s[2]),
                    RenderTexture::FromByte(s[3])};
        ek.Shade(ec, f, out);
        uint8_t* t = shown.Texel(x, y);
        t[0] = RenderTexture::ToByte(out.r), t[1] = RenderTexture::ToByte(out.g);
        t[2] = RenderTexture::ToByte(out.b), t[3] = RenderTexture::ToByte(out.a);
      }
    benchmark::ClobberMemory();
  }
};

void BM_Stroke(benchmark::State& state) {
  Stroke s;
  for (auto _ : state) s.Run();
}
BENCHMARK(BM_Stroke)->Unit(benchmark::kMillisecond);

void BM_PlainKernels(benchmark::State& state) {
  Stroke s;
  for (auto _ : state) s.Plain();
}
BENCHMARK(BM_PlainKernels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Stroke s;
  s.Run();  // warm: buffers reach their size
  const long before = hue::bench::allocations.load();
  for (int i = 0; i < 10; ++i) s.Run();
  std::printf("heap allocations per stroke: %.1f\n", static_cast<double>(hue::bench::allocations.load() - before) / 10);
  double device = 1e9, plain = 1e9;
  for (int round = 0; round < 3; ++round) {
    device = std::min(device, hue::bench::SecondsPerCall([&] { s.Run(); }));
    plain = std::min(plain, hue::bench::SecondsPerCall([&] { s.Plain(); }));
  }
  std::printf("RATIO bench_paint_device %.2f goal <= 2\n", device / plain);
  return 0;
}
