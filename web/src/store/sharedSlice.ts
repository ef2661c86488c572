import type { SliceCreator } from "./slice";

export interface SharedSlice {
  error: string | null;
  setError(error: string | null): void;
  clearError(): void;
}

export const createSharedSlice: SliceCreator<SharedSlice> = (set) => ({
  error: null,
  setError: (error) => set((s) => (s.error === error ? s : { error })),
  clearError: () => set((s) => (s.error === null ? s : { error: null })),
});
