// Types of the sequora package (src/index.js).

/** A response or an alternative: a text, or an integer standing for its decimal digits. */
export type Item = string | number | bigint;
/** A response that is missing: the sequence holding it is not scored. */
export type Missing = null | undefined;

/**
 * One sequence's scores, named as in the score catalogue (the R and Python doors' columns):
 * N, k, R, RNG, NSQ, RNG2, TPI, Runs, Coupon, CouponComplete, AdjacencyAscending,
 * AdjacencyDescending, AdjacencyCombined, RepetitionGapMean, RepetitionGapMedian,
 * RepetitionGapMode, Phi2 ... Phi7 and, with `extended`, DigramRepetitions ... RegularityIndex.
 * Each 32-bit score is its stored value as a number (exact); null where there is none (a coupon
 * never completed, an extended index without a value).
 */
export interface Scores {
  N: number;
  k: number;
  R: number;
  RNG: number;
  NSQ: number;
  RNG2: number;
  TPI: number;
  Runs: number;
  Coupon: number | null;
  CouponComplete: boolean;
  AdjacencyAscending: number;
  AdjacencyDescending: number;
  AdjacencyCombined: number;
  RepetitionGapMean: number;
  RepetitionGapMedian: number;
  RepetitionGapMode: number;
  Phi2: number;
  Phi3: number;
  Phi4: number;
  Phi5: number;
  Phi6: number;
  Phi7: number;
  DigramRepetitions?: number;
  Repetitions?: number;
  Series?: number;
  ClusterRatio?: number;
  FrequencyVariance?: number;
  PokerScore?: number;
  Autocorrelation1?: number | null;
  Autocorrelation2?: number | null;
  Autocorrelation3?: number | null;
  MaxAutocorrelation?: number | null;
  BlockEntropy1?: number | null;
  BlockEntropy2?: number | null;
  BlockEntropy3?: number | null;
  RegularityIndex?: number | null;
  /** The sequence's id, where scoreMany was given ids (not enumerable). */
  readonly id?: unknown;
}

/** BaselineCount, Overall_pct, then <score>_pct and <score>_z of the 18 compared scores. */
export interface Comparison {
  BaselineCount: number;
  Overall_pct: number;
  [column: string]: number | null;
}

/** A row of the score catalogue (sequora-score --catalogue). */
export interface CatalogueEntry {
  readonly name: string;
  readonly results_field: string;
  readonly json_key: string;
  /** json_key without its place: the scorer's JSON member. */
  readonly jsonKey: string;
  /** The place in that member's list, -1 for a plain number. */
  readonly jsonIndex: number;
  readonly kind: "count" | "percent" | "index" | "mean" | "bits" | "flag";
  readonly line_decimals: number;
  readonly less_random: "higher" | "lower" | "either way" | "";
  readonly title: string;
  readonly meaning: string;
  readonly chance: string;
  readonly reference: string;
}

export interface ScoreOptions {
  /** The extended indices too (default true). */
  extended?: boolean;
  /** The quadratic RegularityIndex among them (default true). */
  regularity?: boolean;
  /** The responses are the alternatives' numbers 1..k. */
  codes?: boolean;
  /** Where the engine's warnings go (default console.warn). */
  onWarning?: (text: string) => void;
}

export interface ManyOptions extends ScoreOptions {
  /** The sequences' ids (for the errors and warnings), one per sequence. */
  ids?: unknown[];
}

export interface OutputOptions extends ManyOptions {
  format?: "json" | "csv";
  /** The "file" member or column of each sequence. */
  names?: string[];
}

export interface Histogram {
  first: number;
  width: number;
  counts: number[];
  /** The marked value's place: 1 is the middle of the first bin, 1.5 its upper edge. */
  markedPoint: number;
  labelStart: number;
  labelDecimals: number;
}

export interface Distribution {
  count: number;
  mean: number;
  deviation: number;
  values: Float64Array;
  histogram: Histogram;
}

export declare class SequenceError extends Error {
  /** The engine's text alone. */
  readonly text: string;
  /** The sequence's place in the call, from 0. */
  readonly index: number;
  readonly id: unknown;
}

export declare class Baseline {
  readonly name: string;
  /** The sets it was made of (null for one read from a results file). */
  readonly sets: number | null;
  /** One compared score's values among the baseline sets of N and k; null without any. */
  distribution(score: string, n: number, k: number, marked?: number): Distribution | null;
  free(): void;
}

export interface LoadOptions {
  /** Where the .wasm is (a bundler's asset URL). */
  wasmUrl?: string | URL;
  /** The .wasm's bytes, already fetched. */
  wasmBinary?: ArrayBuffer | Uint8Array;
}

export declare class Sequora {
  static load(options?: LoadOptions): Promise<Sequora>;
  readonly version: string;
  readonly catalogue: readonly CatalogueEntry[];
  /** The 18 scores a comparison uses, by their CSV names. */
  readonly comparedScores: readonly string[];
  columns(extended?: boolean): string[];
  comparisonColumns(): string[];
  score(responses: ArrayLike<Item>, alternatives: ArrayLike<Item>, options?: ScoreOptions): Scores;
  scoreMany(
    sequences: ArrayLike<ArrayLike<Item | Missing>> | Map<unknown, ArrayLike<Item | Missing>> | Record<string, ArrayLike<Item | Missing>>,
    alternatives: ArrayLike<Item>,
    options?: ManyOptions,
  ): (Scores | null)[];
  scorerOutput(sequences: ArrayLike<ArrayLike<Item>>, alternatives: ArrayLike<Item>, options?: OutputOptions): string;
  csvHeader(k: number, options?: { extended?: boolean; baseline?: boolean }): string;
  randomSets<T extends Item>(n: number, alternatives: readonly T[], iterations: number, seed?: number | bigint | string): T[][];
  baseline(scores: readonly Scores[], options?: { name?: string; onWarning?: (text: string) => void }): Baseline;
  readBaseline(name: string, bytes: ArrayBuffer | Uint8Array, options?: { onWarning?: (text: string) => void }): Baseline;
  drawBaseline(n: number, alternatives: readonly Item[], options?: { sets?: number; seed?: number | bigint | string; name?: string }): Baseline;
  compare(scores: Scores, baseline: Baseline): Comparison;
  compare(scores: readonly Scores[], baseline: Baseline): Comparison[];
  comparisonOutput(scores: readonly Scores[], baseline: Baseline, format?: "csv" | "json"): string[];
  readItemFile(name: string, bytes: ArrayBuffer | Uint8Array, kind?: "responses" | "alternatives"): string[];
  missingText(sequences: number, name: string, position: number): string;
}

export default Sequora;
