/*
 * Records paint work as a flat list: each method appends one default-built Command and fills in
 * just the fields its operation needs. Nothing is run or checked here. PaintDevice::Execute walks
 * the list in order, so a target or scissor recorded here applies to the entries after it until
 * another entry changes it.
 */
#include "platform/render/CommandBuffer.h"

namespace hue {

void CommandBuffer::SetRenderTarget(RenderTexture* target) {
  Command& c = commands_.emplace_back();
  c.op = Op::SetRenderTarget;
  c.target = target;
}

void CommandBuffer::ClearRenderTarget(Color color) {
  Command& c = commands_.emplace_back();
  c.op = Op::ClearRenderTarget;
  c.color = color;
}

void CommandBuffer::DrawRenderer(const Renderer* renderer, const Material* material, int submesh, int pass) {
  Command& c = commands_.emplace_back();
  c.op = Op::DrawRenderer;
  c.renderer = renderer;
  c.material = material;
  c.submesh = submesh;
  c.pass = pass;
}

void CommandBuffer::Blit(const RenderTexture* src, RenderTexture* dst) {
  Command& c = commands_.emplace_back();
  c.op = Op::Blit;
  c.source = src;
  c.target = dst;
}

void CommandBuffer::Blit(const RenderTexture* src, RenderTexture* dst, const Material* material, int pass) {
  Command& c = commands_.emplace_back();
  c.op = Op::BlitMaterial;
  c.source = src;
  c.target = dst;
  c.material = material;
  c.pass = pass;
}

void CommandBuffer::CopyTexture(const RenderTexture* src, RenderTexture* dst) {
  Command& c = commands_.emplace_back();
  c.op = Op::CopyTexture;
  c.source = src;
  c.target = dst;
}

void CommandBuffer::CopyTexture(const RenderTexture* src, RenderTexture* dst, RectInt r) {
  Command& c = commands_.emplace_back();
  c.op = Op::CopyTexture;
  c.source = src;
  c.target = dst;
  c.rect = r;
  // Marks the copy as limited to the rect; without it PaintDevice ignores the rect and copies
  // everything.
  c.on = true;
}

void CommandBuffer::EnableScissorRect(RectInt r) {
  Command& c = commands_.emplace_back();
  c.op = Op::SetScissor;
  c.rect = r;
  c.on = true;
}

void CommandBuffer::DisableScissorRect() {
  Command& c = commands_.emplace_back();
  // The default on = false is what turns the scissor off.
  c.op = Op::SetScissor;
}

}  // namespace hue
