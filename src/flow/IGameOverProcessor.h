#pragma once



// What ending a run means; exactly one component fulfilling it sits beside GameOverManager.
class IGameOverProcessor {
 public:
  virtual ~IGameOverProcessor() = default;
  virtual void OnGameOver() = 0;
};
